#include "support/tmux_session.h"

#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace serwis::testing_support {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

bool TmuxAvailable() { return !Shell("command -v tmux").empty(); }

std::string ScreenLine(const std::string& screen, int row) {
  size_t pos = 0;
  for (int r = 0; r < row && pos != std::string::npos; ++r) {
    pos = screen.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return "";
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

bool WaitUntil(const std::function<bool()>& done, int wake_fd, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || wake_fd < 0) return false;
    struct pollfd p = {wake_fd, POLLIN, 0};
    const int n = ::poll(&p, 1, int(left.count()));
    if (n < 0 && errno != EINTR) return false;
    if (n > 0 && (p.revents & POLLIN)) {
      char drop[4096];
      while (::read(wake_fd, drop, sizeof drop) > 0) {
      }
    } else if (n > 0) {
      return done();  // the source ended (a pidfd stays readable; a FIFO hung up)
    }
  }
}

TmuxSession::TmuxSession(const std::string& tag) {
  std::string pattern = std::filesystem::temp_directory_path() / ("serwis_tmux_" + tag + "_XXXXXX");
  if (::mkdtemp(pattern.data())) folder_ = pattern;
  tmux_ = "tmux -u -f /dev/null -S " + folder_ + "/socket";
}

TmuxSession::~TmuxSession() {
  Shell(tmux_ + " kill-server 2>/dev/null");
  if (output_fd_ >= 0) ::close(output_fd_);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  // The watcher finds its pipe ended and has nothing left to do.
  if (watcher_pipe_ >= 0) ::close(watcher_pipe_);
  if (watcher_ > 0) (void)WaitForExit(watcher_);
}

bool TmuxSession::Start(const std::string& command_line, const std::string& folder,
                        const std::string& extra_env, const std::string& term) {
  if (folder_.empty()) return false;
  std::string inner = folder.empty() ? "" : "cd " + folder + " && ";
  // After the program the pane keeps its screen: cat waits on the terminal
  // for input that never comes, until the server ends.
  inner += "env -u SERWIS_SCREEN -u SERWIS_KEYS -u SERWIS_SCREEN_DUMP TERM=" + term +
           " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + extra_env + (extra_env.empty() ? "" : " ") +
           command_line + "; echo EXIT=$?; exec cat >/dev/null";
  // The pane's output is copied into a FIFO: a wait wakes when the program
  // draws, and checks the pane again.
  const std::string fifo = folder_ + "/output";
  if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
  output_fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (output_fd_ < 0) return false;
  if (!Shell(tmux_ + " new-session -d -x 80 -y 25 -s t '" + inner + "' \\; pipe-pane -t t -o 'cat >> " +
             fifo + "' 2>&1")
           .empty())
    return false;
  StartWatcher();
  return true;
}

// The watcher ends the server and removes the folder once this process is
// gone, in case it never reaches the destructor: it waits for the end of a
// pipe that only this process holds open.
void TmuxSession::StartWatcher() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string cleanup = "cat <&3 >/dev/null; " + tmux_ + " kill-server 2>/dev/null; rm -rf " + folder_;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], 3);  // dup2 clears close-on-exec on the copy
    ::execl("/bin/sh", "sh", "-c", cleanup.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return;
  }
  watcher_ = pid;
  watcher_pipe_ = fds[1];
}

Capture TmuxSession::Now() {
  std::string out = Shell(tmux_ + " display-message -p -t t '#{cursor_y} #{cursor_x}' \\; " +
                          "capture-pane -p -t t 2>/dev/null");
  Capture c;
  size_t eol = out.find('\n');
  if (eol == std::string::npos) return c;
  if (std::sscanf(out.substr(0, eol).c_str(), "%d %d", &c.cursor_row, &c.cursor_col) != 2)
    return c;
  c.screen = out.substr(eol + 1);
  return c;
}

std::string TmuxSession::ColouredScreen() { return Shell(tmux_ + " capture-pane -e -p -t t"); }

void TmuxSession::Keys(const std::string& args) { Shell(tmux_ + " send-keys -t t " + args); }

void TmuxSession::Bytes(std::string_view bytes) {
  std::string hex;
  char two[4];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, " %02x", b);
    hex += two;
  }
  Shell(tmux_ + " send-keys -t t -H" + hex);
}

bool TmuxSession::WaitUntil(const std::string& what,
                            const std::function<bool(const Capture&)>& ready, bool settle) {
  Capture previous;
  bool held_before = false;
  // Settled: two captures in a row hold and are equal, with no output from
  // the program between them.
  bool settled = testing_support::WaitUntil([&] {
    for (;;) {
      last_ = Now();
      bool holds = !last_.screen.empty() && ready(last_);
      bool same = holds && (!settle || (held_before && last_ == previous));
      held_before = holds;
      previous = last_;
      if (same || !holds) return same;
      // It holds once: capture again at once, unless the program drew since.
      struct pollfd p = {output_fd_, POLLIN, 0};
      if (output_fd_ >= 0 && ::poll(&p, 1, 0) > 0) return false;
    }
  }, output_fd_);
  if (!settled) {
    ADD_FAILURE() << "waited " << kWaitSeconds << " s for " << what << "; the pane held (cursor at "
                  << last_.cursor_row << "," << last_.cursor_col << "):\n"
                  << last_.screen;
  }
  return settled;
}

bool TmuxSession::WaitFor(const std::string& text) {
  return WaitUntil("\"" + text + "\"",
                   [&](const Capture& c) { return c.screen.find(text) != std::string::npos; });
}

bool TmuxSession::WaitForBrief(const std::string& text) {
  return WaitUntil(
      "\"" + text + "\"", [&](const Capture& c) { return c.screen.find(text) != std::string::npos; },
      /*settle=*/false);
}

bool TmuxSession::WaitForRow(int row, const std::string& text) {
  return WaitUntil("row " + std::to_string(row) + " to read \"" + text + "\"",
                   [&](const Capture& c) { return c.Row(row) == text; });
}

}  // namespace serwis::testing_support
