#include "support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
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

TmuxSession::TmuxSession(const std::string& tag)
    : tmux_("tmux -u -f /dev/null -L serwis_" + tag + "_" + std::to_string(::getpid())) {}

TmuxSession::~TmuxSession() { Shell(tmux_ + " kill-server 2>/dev/null"); }

bool TmuxSession::Start(const std::string& command_line, const std::string& folder,
                        const std::string& extra_env) {
  std::string inner = folder.empty() ? "" : "cd " + folder + " && ";
  inner += "env -u SERWIS_SCREEN -u SERWIS_KEYS -u SERWIS_SCREEN_DUMP "
           "TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
           extra_env + (extra_env.empty() ? "" : " ") + command_line +
           "; echo EXIT=$?; sleep 5";
  return Shell(tmux_ + " new-session -d -x 80 -y 25 -s t '" + inner + "' 2>&1").empty();
}

std::string TmuxSession::Screen() { return Shell(tmux_ + " capture-pane -p -t t"); }

std::string TmuxSession::ColouredScreen() { return Shell(tmux_ + " capture-pane -e -p -t t"); }

void TmuxSession::Keys(const std::string& args) { Shell(tmux_ + " send-keys -t t " + args); }

std::string TmuxSession::WaitFor(const std::string& text, int tries) {
  std::string s;
  for (int i = 0; i < tries; ++i) {
    s = Screen();
    if (s.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return s;
}

}  // namespace serwis::testing_support
