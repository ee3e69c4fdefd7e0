#pragma once
// Waiting for a child process the test started, with a deadline.
#include <sys/types.h>

namespace serwis::testing_support {

// How long a program run by a test may take on a busy machine.
constexpr double kProgramSeconds = 120;

// Waits up to `seconds` for the child to end and returns its exit code;
// -1 when it ended by a signal, or was still running (it is then killed).
int WaitForExit(pid_t pid, double seconds = kProgramSeconds);

}  // namespace serwis::testing_support
