#pragma once
// A detached tmux session for tests that run a program on a real terminal:
// the program draws into an 80 x 25 pane, keys go in with send-keys and the
// pane is read back with capture-pane.
//
// Every session has its own tmux server on a socket in its own temporary
// folder; the destructor ends that server and removes the folder, also when
// the test failed. Should the test process die without unwinding (a crash, a
// time-out kill), a small watcher started with the session does the same.
//
// Waits poll the pane until the state the test asserts is there, with a
// deadline long enough for a busy machine; the state must hold on two equal
// captures in a row, so a page drawn in several steps is read only once it is
// complete. A wait that runs out records a test failure showing the pane.
#include <functional>
#include <string>
#include <string_view>

namespace serwis::testing_support {

// Runs a shell command line and returns what it printed.
std::string Shell(const std::string& command);

// True when tmux can be run here.
bool TmuxAvailable();

// Row `row` (0-based) of a captured pane.
std::string ScreenLine(const std::string& screen, int row);

// How long a wait for a state of the pane or a file may take.
constexpr double kWaitSeconds = 20;

// The pane as captured: its text and where the cursor is.
struct Capture {
  std::string screen;
  int cursor_row = -1;
  int cursor_col = -1;
  bool operator==(const Capture&) const = default;
  std::string Row(int row) const { return ScreenLine(screen, row); }
};

// Checks `done`, then again each time `wake_fd` becomes readable (what
// became readable is read and dropped), until it holds or `seconds` pass;
// true when it held. The caller's descriptor signals the change it waits
// for (a child's pidfd, the pane's output), so nothing sleeps on a guess.
bool WaitUntil(const std::function<bool()>& done, int wake_fd, double seconds = kWaitSeconds);

class TmuxSession {
 public:
  // `tag` names the session's temporary folder, to tell runs apart.
  explicit TmuxSession(const std::string& tag);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs `command_line` in the pane, in `folder` when given, with a UTF-8
  // terminal of type `term` and without the headless/scripted-key settings
  // of the test environment; `extra_env` ("NAME=value ...") is added. The
  // pane shows "EXIT=<code>" after the program ends and stays open. False
  // when tmux refused.
  bool Start(const std::string& command_line, const std::string& folder = "",
             const std::string& extra_env = "", const std::string& term = "tmux-256color");

  // One capture of the pane now.
  Capture Now();
  // The pane with its colours as escape sequences.
  std::string ColouredScreen();
  // Sends keys as send-keys arguments (e.g. "PageDown" or "-l text").
  void Keys(const std::string& args);
  // Sends bytes as they are, whatever tmux would send for a key.
  void Bytes(std::string_view bytes);

  // Waits until `ready` holds on two equal captures in a row. On the
  // deadline records a failure naming `what` with the pane, and returns false.
  bool WaitUntil(const std::string& what, const std::function<bool(const Capture&)>& ready,
                 bool settle = true);
  // Waits until `text` shows anywhere on the pane.
  bool WaitFor(const std::string& text);
  // Waits until `text` shows on one capture: for a notice that stays up only
  // a moment (the text being there at all is what counts).
  bool WaitForBrief(const std::string& text);
  // Waits until row `row` reads exactly `text`.
  bool WaitForRow(int row, const std::string& text);

  // The capture the last wait ended on.
  const Capture& last() const { return last_; }
  const std::string& Screen() const { return last_.screen; }
  std::string Row(int row) const { return last_.Row(row); }

 private:
  void StartWatcher();
  std::string folder_;
  std::string tmux_;
  int watcher_ = -1;
  int watcher_pipe_ = -1;  // held open while the session lives; the watcher waits for its end
  int output_fd_ = -1;     // the pane's output, copied into a FIFO by tmux
  Capture last_;
};

}  // namespace serwis::testing_support
