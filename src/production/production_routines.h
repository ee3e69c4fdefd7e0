// The routines of the production module, registered for the call by name.
#pragma once

namespace serwis::production {

void RegisterProductionRoutines();

}  // namespace serwis::production
