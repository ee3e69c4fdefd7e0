/*
 * Holds the one ExecutionSettings instance, created on first use.
 */
#include "runtime/settings.h"

namespace serwis::runtime {

ExecutionSettings& Settings() {
  static ExecutionSettings settings;
  return settings;
}

}  // namespace serwis::runtime
