#pragma once

namespace serwis::startup {

// Runs the whole program for one command line: start-up, sign-in, store
// opening, one job, sign-out. Returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace serwis::startup
