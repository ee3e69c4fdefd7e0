#include "startup/entry.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "startup/control_files.h"
#include "startup/dispatch.h"
#include "startup/dispatch_context.h"
#include "startup/routine_registry.h"
#include "startup/settings_steps.h"
#include "startup/shared_variables.h"

namespace serwis::startup {
namespace {

using runtime::Value;

void ShowBanner() {
  auto& scr = platform::screen();
  scr.set_colour("W/N");
  scr.clear();
  scr.put(1, 2, "SERWIS - program serwisowy systemu magazynowo-fakturujacego",
          platform::parse_colour("W+/N").standard);
  scr.put(2, 2, "Obsluga: dzial wsparcia, tel. w dokumentacji firmy");
}

}  // namespace

int RunSteps(const std::vector<std::string>& args, const std::string& exe_path);

StoreSteps& InstalledStoreSteps() {
  static StoreSteps steps;
  return steps;
}

int MAIN(const std::vector<std::string>& raw_args, const std::string& exe_path) {
  runtime::RoutineFrame frame("MAIN");
  // 1. Execution settings: the cursor is hidden; shared opening, hidden
  //    deleted records and the date format are the store's and runtime's
  //    defaults.
  platform::screen().set_cursor_visible(false);

  RegisterAllRoutines();

  // 2-3. Shared variables, saved settings with defaults, the command line.
  DeclareSharedVariables();
  std::vector<std::string> args = NormaliseArguments(raw_args);
  DeclareInvocation(args, exe_path);

  // 4. Banner.
  ShowBanner();

  // 5-6. Run defaults.
  runtime::set_var("INDEKSOWAC", Value(false));
  runtime::set_var("KOREKTA__AS", Value(false));
  runtime::set_var("HH_OLD", Value(""));
  runtime::set_var("PLIK", Value("rob\\wydruk" + runtime::STR2(static_cast<int>(runtime::nvar("STACJA"))) + ".prn"));

  try {
    return RunSteps(args, exe_path);
  } catch (const ProgramEnd& end) {
    return end.code;
  }
}

int RunSteps(const std::vector<std::string>& args, const std::string& exe_path) {
  StoreSteps& steps = InstalledStoreSteps();
  // 7-9. Settings file and the values forced for this run.
  if (steps.load_settings) steps.load_settings();

  // 10. Cut-over date.
  runtime::set_var("M_DATA_RR", Value(CutOverDate(runtime::dvar("M_DATA"))));

  // 11. Sign-in; 0 ends the program at once.
  if (steps.sign_in) {
    int station = steps.sign_in();
    if (station == 0) return 0;
    runtime::set_var("STACJA", Value(station));
  }

  // 12. Store opening; a store that cannot be opened ends after sign-out.
  if (steps.open_store && !steps.open_store(runtime::lvar("INDEKSOWAC"))) {
    if (steps.sign_out) steps.sign_out();
    return 0;
  }

  // 13. One job, then sign-out.
  runtime::set_var("K_GLOWNE", Value(3));
  ProgramDispatchContext context(args, exe_path);
  Dispatch(context);
  if (steps.sign_out) steps.sign_out();
  return context.exit_code();
}

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string exe = argc > 0 ? argv[0] : "serwis";
  // The program works on the real store; tests that call MAIN directly may
  // install steps of their own instead.
  InstallStoreSteps();
  int code = runtime::RunGuarded([&] { return MAIN(args, exe); });
  platform::shutdown_screen();
  // A step that failed without stopping the run may have asked for a code.
  return code != 0 ? code : runtime::RequestedExitCode();
}

}  // namespace serwis::startup
