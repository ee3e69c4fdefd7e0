#pragma once
// Computer name and external programs.
#include <string>
#include <vector>

#include "platform/status.h"

namespace serwis::platform {

// COMPUTERNAME from the environment when set and not empty, else the host name.
std::string computer_name();

// Runs argv[0] (searched in PATH) with the given arguments, without a shell,
// and waits for it. On success *exit_code receives the program's exit status
// (128 + signal number when it was killed). A program that cannot be started
// is an error status. The terminal is handed over to the program while it runs.
Status run_program(const std::vector<std::string>& argv, int* exit_code);

}  // namespace serwis::platform
