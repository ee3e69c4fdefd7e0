/*
 * Reports errors that escape job code. Each RoutineFrame pushes a routine name onto one
 * process-wide stack and pops it when destroyed, so the top of the stack names the running
 * routine. A RuntimeError records that name when it is constructed. HandleTopLevelError appends
 * the report to "error.log" and then shows it through the installed ErrorDisplay, or through a
 * fallback box when none is set. RunGuarded wraps a body with that handler, and RequestExitCode
 * keeps the highest exit code asked for.
 */
#include "runtime/runtime_error.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace serwis::runtime {
namespace {

// A function-local static shared by every RoutineFrame. Frames must end in the reverse order of
// their creation, which nested RAII scopes give.
std::vector<std::string>& RoutineStack() {
  static std::vector<std::string> stack;
  return stack;
}

ErrorDisplay& Display() {
  static ErrorDisplay display;
  return display;
}

// Without a ui hook: a box in the middle of the screen with the description
// and "Quit" below it.
void DrawErrorBox(const std::string& description) {
  platform::Screen& scr = platform::screen();
  const platform::Attr attr = platform::make_attr(15, 4);
  std::string text = description.substr(0, 70);
  // The box is the text width plus two columns on each side, and at least 8 wide. A 5-character
  // description gives width 9, and a 70-character one gives 74.
  int width = static_cast<int>(std::max<size_t>(text.size(), 4)) + 4;
  int left = (platform::Screen::kCols - width) / 2;
  scr.box(9, left, 13, left + width - 1, platform::BoxStyle::Double, attr, true);
  scr.put(10, left + 2, text, attr);
  scr.put(12, left + (width - 6) / 2, "[Quit]", attr);
  scr.flush();
  // Any key quits; headless runs do not wait.
  try {
    // Exceptions from the pause are swallowed so that reporting one error cannot raise another out
    // of the handler.
    platform::pause(0);
  } catch (...) {
  }
}

}  // namespace

// The routine is taken at construction, at the throw site, because stack unwinding runs
// RoutineFrame destructors before the handler sees the error. The base class is initialised first,
// so it copies the description before the member moves it.
RuntimeError::RuntimeError(std::string description, std::string routine)
    : std::runtime_error(description),
      description_(std::move(description)),
      routine_(routine.empty() ? CurrentRoutine() : std::move(routine)) {}

const std::string& CurrentRoutine() {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string kNone;
  const auto& stack = RoutineStack();
  return stack.empty() ? kNone : stack.back();
}

RoutineFrame::RoutineFrame(std::string name) { RoutineStack().push_back(std::move(name)); }
RoutineFrame::~RoutineFrame() { RoutineStack().pop_back(); }

void SetErrorDisplay(ErrorDisplay display) { Display() = std::move(display); }

void AppendErrorLog(const std::string& description, const std::string& routine) {
  const platform::DateTime now = platform::now();
  char stamp[32];
  // Zero-padded day.month.year hour:minute:second is 19 characters, which fits in 32 bytes with
  // the terminator.
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d", now.day, now.month, now.year,
                now.hour, now.minute, now.second);
  // One write, so that reports of stations failing at once do not mix.
  (void)platform::AppendToFile("error.log", std::string(stamp) + "\r\nBlad: " + description +
                                                "\r\nProcedura: " + (routine.empty() ? "-" : routine) +
                                                "\r\n\r\n");
}

int HandleTopLevelError(const std::exception& error) {
  std::string description;
  std::string routine;
  if (auto* rt = dynamic_cast<const RuntimeError*>(&error)) {
    description = rt->description();
    routine = rt->routine();
  } else {
    description = error.what();
    // An exception that is not a RuntimeError gets the routine from the stack at handling time,
    // which unwinding may already have emptied.
    routine = CurrentRoutine();
  }

  AppendErrorLog(description, routine);

  std::string shown = description;
  // For example "division by zero (MAIN)"; with no routine only the description is shown.
  if (!routine.empty()) shown += " (" + routine + ")";
  if (Display()) {
    Display()(shown);
  } else {
    DrawErrorBox(shown);
  }
  return 1;
}

namespace {
int g_requested_exit_code = 0;
}  // namespace

// Only the maximum is kept: asking for 2 and then 1 leaves 2.
void RequestExitCode(int code) { g_requested_exit_code = std::max(g_requested_exit_code, code); }
int RequestedExitCode() { return g_requested_exit_code; }

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    // Only std::exception is caught; anything else propagates out of RunGuarded.
    return HandleTopLevelError(e);
  }
}

}  // namespace serwis::runtime
