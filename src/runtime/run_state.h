// The process-wide state of a run in one place. The program keeps its run
// state in a few singletons (work areas, variables, the routine registry, the
// execution settings, the printer channel, and the screen and keyboard of the
// platform). ResetRunState() puts every one of them back to the state of a
// fresh process, so a test fixture that calls it in SetUp and TearDown
// cannot pass state on to the next test.
#pragma once

namespace serwis::runtime {

// Closes every work area and the printer target, forgets every variable and
// registered routine, restores the default execution settings, the printer
// channel's switches, a blank headless screen, an empty type-ahead and key
// script, and removes the read observer and any installed print host.
void ResetRunState();

}  // namespace serwis::runtime
