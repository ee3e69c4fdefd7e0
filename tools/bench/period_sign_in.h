// The start of a measuring child on a generated period: the program's own
// start-up reduced to what the jobs need, without the screen.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/variables.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"

namespace serwis::bench {

// Headless, dated `today` ("YYYY-MM-DD"), in the period's folder with its
// drive C beside it, the shared variables declared (the posting's
// J_FVZMIENI "T" among them), `before_sign_in` run, and this process signed
// in as station 1. Returns 0, else the exit code of the step that failed:
// 3 the folder, 4 the sign-in.
inline int SignInToPeriod(const std::string& folder, const char* today,
                          const std::function<void()>& before_sign_in = {}) {
  setenv("SERWIS_SCREEN", "headless", 1);
  setenv("SERWIS_TODAY", today, 1);
  setenv("SERWIS_DRIVE_C", (std::filesystem::path(folder) / "C").c_str(), 1);
  if (chdir(folder.c_str()) != 0) return 3;
  startup::DeclareSharedVariables();
  auto& vars = runtime::Variables::Global();
  vars.DeclarePublic("WWW", runtime::Value(""));
  vars.DeclarePublic("J_FVZMIENI", runtime::Value("T"));
  if (before_sign_in) before_sign_in();
  return startup::IN_NET(true) == 1 ? 0 : 4;
}

}  // namespace serwis::bench
