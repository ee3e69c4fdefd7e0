#pragma once
// A detached tmux session for tests that run a program on a real terminal:
// the program draws into an 80 x 25 pane, keys go in with send-keys and the
// pane is read back with capture-pane.
#include <string>

namespace serwis::testing_support {

// Runs a shell command line and returns what it printed.
std::string Shell(const std::string& command);

// True when tmux can be run here.
bool TmuxAvailable();

// Row `row` (0-based) of a captured pane.
std::string ScreenLine(const std::string& screen, int row);

class TmuxSession {
 public:
  // `tag` names the session's private server, so parallel tests never meet.
  explicit TmuxSession(const std::string& tag);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs `command_line` in the pane, in `folder` when given, with a UTF-8
  // terminal and without the headless/scripted-key settings of the test
  // environment; `extra_env` ("NAME=value ...") is added. The pane shows
  // "EXIT=<code>" after the program ends. False when tmux refused.
  bool Start(const std::string& command_line, const std::string& folder = "",
             const std::string& extra_env = "");

  std::string Screen();
  // The pane with its colours as escape sequences.
  std::string ColouredScreen();
  // Sends keys as send-keys arguments (e.g. "PageDown" or "-l text").
  void Keys(const std::string& args);
  // Polls the pane until `text` shows (50 ms apart); returns the last capture.
  std::string WaitFor(const std::string& text, int tries = 200);

 private:
  std::string tmux_;
};

}  // namespace serwis::testing_support
