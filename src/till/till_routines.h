// The till import's routines, reachable by name.
#pragma once

namespace serwis::till {

void RegisterTillRoutines();

}  // namespace serwis::till
