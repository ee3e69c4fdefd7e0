#include "startup/entry.h"

#include <cstdio>

namespace serwis::startup {

int RunProgram(int, char**) {
  std::puts("serwis: start-up not built yet");
  return 0;
}

}  // namespace serwis::startup
