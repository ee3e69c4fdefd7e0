#include "startup/entry.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include <cstdio>

#include "startup/command_line.h"
#include "startup/control_files.h"
#include "startup/dispatch.h"
#include "startup/dispatch_context.h"
#include "startup/routine_registry.h"
#include "startup/settings_steps.h"
#include "startup/run_log.h"
#include "startup/shared_variables.h"
#include "store/net_routines.h"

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

namespace {

// A period argument that the sign-in did not apply (its folder has no stock
// table, or the change is barred): the store was opened on another period.
bool PeriodNotApplied(const std::string& arg) {
  if (!IsPeriodArgument(arg)) return false;
  const Value& hh = runtime::var("HH");
  return !hh.is_char() || hh.str() != arg.substr(3, 2) + "\\" + arg.substr(0, 2);
}

// The top-level handler, with the error's description also in the run log.
int GuardedMain(const std::vector<std::string>& args, const std::string& exe) {
  try {
    return MAIN(args, exe);
  } catch (const std::exception& error) {
    if (platform::screen().headless()) AppendRunLog(error.what());
    return runtime::HandleTopLevelError(error);
  }
}

}  // namespace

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

  // 11. Sign-in; 0 ends the program at once (the sign-in said why).
  if (steps.sign_in) {
    int station = steps.sign_in();
    if (station == 0) return exit_code::kNotStarted;
    runtime::set_var("STACJA", Value(station));
  }

  // 12. Store opening; a store that cannot be opened ends after sign-out.
  if (steps.open_store && !steps.open_store(runtime::lvar("INDEKSOWAC"))) {
    if (steps.sign_out) steps.sign_out();
    return exit_code::kNotStarted;
  }

  // 13. One job, then sign-out. A start-up argument with no job ends here
  // like a job that is done.
  runtime::set_var("K_GLOWNE", Value(3));
  ProgramDispatchContext context(args, exe_path);
  const std::string job = Dispatch(context);
  if (steps.sign_out) steps.sign_out();
  if (job.empty() && !args.empty() && PeriodNotApplied(args[0])) return exit_code::kRefused;
  return context.exit_code();
}

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string exe = argc > 0 ? argv[0] : "serwis";
  // The command line is read before anything touches the folder: options
  // and refusals end here, with the folder as it was.
  RegisterAllRoutines();
  const CommandLineCheck check = CheckCommandLine(args, store::FILE_X("FIRMA.DBF"));
  if (!check.run) {
    std::fputs(check.out.c_str(), stdout);
    std::fputs(check.err.c_str(), stderr);
    return check.exit_code;
  }
  // The program works on the real store; tests that call MAIN directly may
  // install steps of their own instead.
  InstallStoreSteps();
  if (platform::screen().headless()) LogMessageWindows();
  int code = GuardedMain(args, exe);
  platform::shutdown_screen();
  // A step that failed without stopping the run may have asked for a code.
  return code != 0 ? code : runtime::RequestedExitCode();
}

}  // namespace serwis::startup
