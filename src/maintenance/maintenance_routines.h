// The routines of the maintenance folder, registered for the call by name.
#pragma once

#include <functional>

namespace serwis::maintenance {

// `end_program` ends the run (AWARIA$ calls it after closing every table).
void RegisterMaintenanceRoutines(std::function<void()> end_program);

}  // namespace serwis::maintenance
