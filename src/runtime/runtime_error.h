#pragma once
// Runtime errors: failures that job logic does not handle (a variable that
// does not exist, a call of a routine that does not exist, a type mismatch,
// an unexpected failure). They travel as exceptions to the top-level handler,
// which reports them and ends the program with exit code 1.

#include <functional>
#include <stdexcept>
#include <string>

namespace serwis::runtime {

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(std::string description, std::string routine = {});
  const std::string& description() const { return description_; }
  // The routine that was running; filled from the routine stack when the
  // thrower did not name one.
  const std::string& routine() const { return routine_; }

 private:
  std::string description_;
  std::string routine_;
};

// The name of the routine being run, kept by RoutineFrame for error reports.
const std::string& CurrentRoutine();

// Marks a routine as running for error reports (RAII).
class RoutineFrame {
 public:
  explicit RoutineFrame(std::string name);
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;
};

// Shows an error description to the operator and waits for "Quit". The ui
// layer installs a message window; without one the description is drawn in a
// box on the platform screen.
using ErrorDisplay = std::function<void(const std::string& description)>;
void SetErrorDisplay(ErrorDisplay display);

// Appends a report (date, time, description, routine; "-" for none) to
// "error.log" in the working folder, as the top-level handler does, without
// ending anything: for failures a job survives but an unattended run must
// leave a trace of.
void AppendErrorLog(const std::string& description, const std::string& routine = CurrentRoutine());

// Top-level handler: appends a report (date, time, description, routine) to
// "error.log" in the working folder, shows the description with "Quit" and
// returns the exit code 1. Handles any std::exception the same way.
int HandleTopLevelError(const std::exception& error);

// Runs body, turning any exception that escapes it into HandleTopLevelError.
int RunGuarded(const std::function<int()>& body);


// The exit code the program ends with when nothing else sets one: a step
// that failed without stopping the run (for example a settings file that
// could not be written in an unattended run) asks for a non-zero code here.
// The highest code asked for is kept.
void RequestExitCode(int code);
int RequestedExitCode();

}  // namespace serwis::runtime
