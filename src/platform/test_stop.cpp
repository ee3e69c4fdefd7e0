/*
 * Kills the process with SIGKILL when SERWIS_TEST_STOP_AT equals the given stop-point name.
 */
#include "platform/test_stop.h"

#include <csignal>
#include <cstdlib>

namespace serwis::platform {

void stop_point(std::string_view name) {
  const char* wanted = std::getenv("SERWIS_TEST_STOP_AT");
  if (wanted == nullptr || name != wanted) return;
  std::raise(SIGKILL);
}

}  // namespace serwis::platform
