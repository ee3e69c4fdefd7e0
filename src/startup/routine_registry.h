#pragma once

namespace serwis::startup {

// Registers every job and service routine of the program in the call-by-name
// registry, so that the dispatch, the viewer's keys and the hooks that name
// routines as data reach them. Called once by MAIN before the dispatch.
void RegisterAllRoutines();

}  // namespace serwis::startup
