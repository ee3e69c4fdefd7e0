#pragma once
// A test seam for stop-and-restart tests of the real program.
//
// Code that must survive a stop at any moment (a power loss, a kill) names
// the moments that matter with stop_point(). When the environment variable
// SERWIS_TEST_STOP_AT holds exactly that name, the process kills itself there
// with SIGKILL: nothing is flushed, nothing is cleaned up, as a crash leaves
// it. Without the variable (every real run) stop_point() does nothing.
#include <string_view>

namespace serwis::platform {

void stop_point(std::string_view name);

}  // namespace serwis::platform
