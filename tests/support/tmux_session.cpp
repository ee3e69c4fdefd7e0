#include "support/tmux_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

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

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TmuxSession::TmuxSession(const std::string& tag) {
  std::string pattern = std::filesystem::temp_directory_path() / ("serwis_tmux_" + tag + "_XXXXXX");
  if (::mkdtemp(pattern.data())) folder_ = pattern;
  tmux_ = "tmux -u -f /dev/null -S " + folder_ + "/socket";
}

TmuxSession::~TmuxSession() {
  if (watcher_ > 0) ::kill(watcher_, SIGTERM);
  Shell(tmux_ + " kill-server 2>/dev/null");
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool TmuxSession::Start(const std::string& command_line, const std::string& folder,
                        const std::string& extra_env, const std::string& term) {
  if (folder_.empty()) return false;
  std::string inner = folder.empty() ? "" : "cd " + folder + " && ";
  inner += "env -u SERWIS_SCREEN -u SERWIS_KEYS -u SERWIS_SCREEN_DUMP TERM=" + term +
           " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + extra_env + (extra_env.empty() ? "" : " ") +
           command_line + "; echo EXIT=$?; exec sleep 86400";
  if (!Shell(tmux_ + " new-session -d -x 80 -y 25 -s t '" + inner + "' 2>&1").empty())
    return false;
  // The watcher ends the server and removes the folder once this process is
  // gone, in case it never reaches the destructor.
  std::string watch = "while kill -0 " + std::to_string(::getpid()) +
                      " 2>/dev/null; do sleep 1; done; " + tmux_ +
                      " kill-server 2>/dev/null; rm -rf " + folder_;
  watcher_ = std::atoi(Shell("sh -c '" + watch + "' >/dev/null 2>&1 </dev/null & echo $!").c_str());
  return true;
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
  bool settled = testing_support::WaitUntil([&] {
    last_ = Now();
    bool holds = !last_.screen.empty() && ready(last_);
    bool same = holds && (!settle || (held_before && last_ == previous));
    held_before = holds;
    previous = last_;
    return same;
  });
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
