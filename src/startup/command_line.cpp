/*
 * Turns the command line into a CommandLineCheck before start-up touches any file. An empty check
 * lets start-up go on; Print ends the run with text for standard output and exit code 0; Refuse
 * ends it with kUsage and a message on standard error that points at --help and --list-jobs.
 * CheckCommandLine tries, in order, an option in the first argument, two arguments as the
 * replacement job, a start-up argument, and a job name, and refuses anything else. Job names pass
 * only when JobAvailable finds their routine, so the registry must be filled before the call.
 */
#include "startup/command_line.h"

#include <cctype>

#include "startup/job_catalog.h"
#include "startup/shared_variables.h"

#ifndef SERWIS_VERSION
// A build that does not define the macro reports "serwis unknown" from --version.
#define SERWIS_VERSION "unknown"
#endif

namespace serwis::startup {
namespace {

// substr clamps its count, so a text shorter than the prefix compares unequal instead of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The cast keeps chars with the high bit set from reaching isdigit as negative values, which the C
// library does not accept.
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

CommandLineCheck Refuse(const std::string& text) {
  CommandLineCheck check;
  check.run = false;
  check.exit_code = exit_code::kUsage;
  // Every refusal names both help options, so the user learns which jobs and arguments exist.
  check.err = "serwis: " + text + " (serwis --help, serwis --list-jobs)\n";
  return check;
}

CommandLineCheck Print(std::string text) {
  CommandLineCheck check;
  check.run = false;
  check.out = std::move(text);
  return check;
}

// A job named on the command line: it runs only when its routine is here.
CommandLineCheck CheckJob(const JobInfo& job) {
  // An empty check means go on with start-up.
  if (JobAvailable(job)) return {};
  return Refuse("job " + std::string(job.name) + " is not available in this build");
}

CommandLineCheck CheckOption(const std::string& option) {
  if (option == "--help" || option == "-h") return Print(UsageText());
  if (option == "--version") return Print(VersionText());
  if (option == "--list-jobs") return Print(JobListing());
  return Refuse("unknown option '" + option + "'");
}

}  // namespace

bool IsPeriodArgument(std::string_view arg) {
  // Exactly five characters, with the dot at index 2 and digits around it; "1.24" fails on length.
  if (arg.size() != 5 || arg[2] != '.' || !Digit(arg[0]) || !Digit(arg[1]) || !Digit(arg[3]) || !Digit(arg[4]))
    return false;
  const int month = (arg[0] - '0') * 10 + (arg[1] - '0');
  // Only the month is range-checked: "00.24" and "13.24" are refused, while any two-digit year
  // passes.
  return month >= 1 && month <= 12;
}

StartupArgument ClassifyStartupArgument(std::string_view arg) {
  // The tests are prefix tests taken in this order, so "3X" is a rebuild and "888X" a hand-held
  // run; a valid period cannot begin with "3" or "8", so it never collides with them.
  if (StartsWith(arg, "3")) return StartupArgument::kRebuild;
  if (StartsWith(arg, "888")) return StartupArgument::kHandHeld;
  // This test is case-sensitive; callers pass arguments already normalised.
  if (StartsWith(arg, "CD")) return StartupArgument::kNoRebuild;
  if (IsPeriodArgument(arg)) return StartupArgument::kPeriod;
  return StartupArgument::kNone;
}

CommandLineCheck CheckCommandLine(const std::vector<std::string>& raw_args, bool firm_exists) {
  // No arguments (or an empty first one) is the plain run, which may create a firm.
  if (raw_args.empty() || raw_args[0].empty()) return {};
  // Only the first raw argument is looked at as an option, and before normalisation.
  if (StartsWith(raw_args[0], "-")) return CheckOption(raw_args[0]);
  const std::vector<std::string> args = NormaliseArguments(raw_args);
  // Two arguments are the two document kinds of the replacement job.
  if (args.size() == 2) return CheckJob(*FindJob("TIRA2_REP"));
  if (ClassifyStartupArgument(args[0]) != StartupArgument::kNone) {
    // A start-up argument acts on an existing firm, so without one it is refused before anything
    // is created.
    if (firm_exists) return {};
    return Refuse("'" + args[0] + "' needs a firm, and this folder holds none; "
                  "run serwis without arguments here to create one");
  }
  // FindJob returns null for an unknown name, which falls through to the refusal.
  if (const JobInfo* job = FindJob(args[0])) return CheckJob(*job);
  return Refuse("'" + args[0] + "' is neither a job nor an argument of the start-up");
}

std::string VersionText() { return std::string("serwis ") + SERWIS_VERSION + "\n"; }

std::string UsageText() {
  return R"(Usage: serwis [JOB | 3 | 888 | CD | MM.YY | KIND1 KIND2]
       KSG.EXE                      the register export
       serwis --help | --version | --list-jobs

The service and export program of the warehouse and invoicing system. Start
it in the firm's shared data folder: the working folder is the data folder.
A folder without a firm gets one (firma.dbf, the period folder, rob\ and the
settings file) at the first run without arguments or with a job.

One run signs the station in, opens the store, does one job and signs out.
The job is chosen in this order:
  - a trigger file in the data folder (TAMBIRA.K13, ZOOO.DBF, PACK_AS.TXT,
    ASSS.DBF, ...; serwis --list-jobs shows each job's trigger);
  - two arguments: the replacement of documents of kind KIND2 by KIND1;
  - the executable's name: started as KSG.EXE (a link to serwis) it runs the
    register export;
  - the first argument, naming the job.

First argument:
  JOB     run the job of this name (case does not matter; serwis --list-jobs)
  3       rebuild the indexes and upgrade the tables, then end
  888     rebuild, export to the hand-held terminals, then end
  CD      start without rebuilding the indexes, then end
  MM.YY   make period MM.YY current (its folder must hold the stock), then end
Anything else is refused before any file is touched.

Options:
  -h, --help    this text
  --version     the program's name and version
  --list-jobs   the jobs that may be named, by subsystem

Environment:
  SERWIS_SCREEN=headless       no terminal drawing (chosen by itself when
                               output is not a terminal)
  SERWIS_SCREEN_DUMP=FILE      write the last screen as UTF-8 text at the end
  SERWIS_KEYS                  keys for unattended runs: characters and
                               {ENTER}, {ESC}, {PGDN}, {F5}, ...
  SERWIS_TODAY, SERWIS_NOW     fix today's date (YYYY-MM-DD), the time (HH:MM:SS)
  SERWIS_DRIVE_X               host folder of DOS drive X: (default ~/.serwis/X)
  SERWIS_SPOOL_DIR             print jobs become files in this folder
  SERWIS_LPT1, SERWIS_LPT2     print queues standing for the ports LPT1/LPT2
  COMPUTERNAME                 the station's section of velno.ini (default: the
                               host name)

Exit codes:
  0  done
  1  runtime error, reported in error.log
  2  command line refused; nothing was created or changed
  3  the job refused or ended incomplete, or the period argument was not
     applied
  4  the station could not sign in, or the store could not be opened
An unattended (headless) run appends every message window it shows to
serwis.log in the data folder, one line each with the date and time.
)";
}

}  // namespace serwis::startup
