// The command line as the program reads it before start-up touches any
// file: the options of a Linux program (--help, --version, --list-jobs), the
// arguments the start-up gives a meaning to ("3", "888", "CD", a period
// "MM.YY"), the names of jobs, and the refusal of anything else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace serwis::startup {

// Exit codes of a run, as --help and the README give them.
namespace exit_code {
inline constexpr int kDone = 0;
// A runtime error (reported in "error.log") or a stop the program could not
// go past (a setting name the configuration store does not know).
inline constexpr int kRuntimeError = 1;
// The command line was refused; no file was created or changed.
inline constexpr int kUsage = 2;
// The job refused or ended incomplete, or a period argument was not applied;
// its messages are in the run log "serwis.log".
inline constexpr int kRefused = 3;
// The station could not sign in, or the store could not be opened (or
// rebuilt); the job did not run.
inline constexpr int kNotStarted = 4;
}  // namespace exit_code

// What a first argument means to the start-up itself.
enum class StartupArgument {
  kNone,
  kRebuild,    // begins with "3": rebuild the indexes and upgrade the tables
  kHandHeld,   // begins with "888": rebuild, export to the hand-held terminals, end
  kNoRebuild,  // begins with "CD" ("cd" is made "CD"): no index rebuild
  kPeriod,     // "MM.YY": switch the firm's current period
};

// `arg` as the jobs see it (after the "cd" rule).
StartupArgument ClassifyStartupArgument(std::string_view arg);

// A period argument: two digits of a month 01-12, a dot, two digits of a
// year. Anything else ("....", "13.24", "1.24") is not a period.
bool IsPeriodArgument(std::string_view arg);

// The outcome of reading the command line before start-up.
struct CommandLineCheck {
  bool run = true;     // go on with start-up; otherwise end with exit_code
  int exit_code = exit_code::kDone;
  std::string out;     // for standard output
  std::string err;     // for standard error
};

// Reads the command line (the arguments after the program name). The
// registry of routines must be filled, since a job name is accepted only when
// its routine is there. `firm_exists` tells whether the folder holds a firm:
// without one, only a run without arguments or with a job creates it.
CommandLineCheck CheckCommandLine(const std::vector<std::string>& args, bool firm_exists);

// The texts of --help and --version.
std::string UsageText();
std::string VersionText();

}  // namespace serwis::startup
