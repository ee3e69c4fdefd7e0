#pragma once

#include <functional>
#include <string>
#include <vector>

namespace serwis::startup {

// The start-up steps that work on the shared store. Each is optional: a step
// that is not installed is skipped, so the program can start on a folder that
// has no store yet (for example to run a job named on the command line).
struct StoreSteps {
  // Restores "parametr.mem" (creating it with the defaults when missing) and
  // applies the forced values of the run.
  std::function<void()> load_settings;
  // Signs the station in; returns the station number, 0 to stop at once.
  std::function<int()> sign_in;
  // Opens the store; `rebuild` asks for the indexes to be rebuilt first.
  std::function<bool(bool rebuild)> open_store;
  // Signs the station out.
  std::function<void()> sign_out;
};

// Thrown by the routines that end the program themselves (a second copy on
// this computer, the hand-held export, a sign-out forced by the opening);
// MAIN ends with `code` and signs out no further.
struct ProgramEnd {
  int code = 0;
};

// The steps installed by the store layer (empty until it installs them).
StoreSteps& InstalledStoreSteps();

// MAIN: start-up, sign-in, store opening, one job, sign-out. `args` are the
// command-line arguments after the program name. Returns the exit code;
// runtime errors propagate to the caller.
int MAIN(const std::vector<std::string>& args, const std::string& exe_path);

// Runs the whole program for one command line with the top-level error
// handler around it. Returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace serwis::startup
