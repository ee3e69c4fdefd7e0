#include "scenario/terminal_helpers.h"

#include "support/tmux_session.h"

#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace serwis::scenario {

TerminalRun::TerminalRun(const DataFolder& folder, const std::vector<std::string>& args,
                         const std::string& today) {
  const std::string program = std::string(SERWIS_BIN_DIR) + "/serwis";
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    // The terminal decides the screen: no headless mode, no key script.
    ::unsetenv("SERWIS_SCREEN");
    ::unsetenv("SERWIS_KEYS");
    ::unsetenv("SERWIS_SCREEN_DUMP");
    ::setenv("TERM", "xterm", 1);
    ::setenv("SERWIS_TODAY", today.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (folder.path() / "_drive_c").c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid_ < 0) return;
  // The terminal's output is read all the time, so the program never blocks
  // on a full terminal buffer; reading ends when the program has gone.
  reader_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  });
}

TerminalRun::~TerminalRun() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) ::close(master_);
}

void TerminalRun::Reap(int status) {
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TerminalRun::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    Reap(status);
    return false;
  }
  return true;
}

void TerminalRun::Type(const std::string& keys) {
  if (master_ >= 0) (void)!::write(master_, keys.data(), keys.size());
}

int TerminalRun::Wait(double seconds) {
  if (!Running()) return exit_code_;
  // A pidfd becomes readable when the program ends.
  const int pidfd = int(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0) {
    // No pidfd to wake on: wait for the end itself, without the deadline.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    Reap(status);
    return exit_code_;
  }
  const bool ended = testing_support::WaitUntil([&] { return !Running(); }, pidfd, seconds);
  if (pidfd >= 0) ::close(pidfd);
  if (!ended && Running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    exit_code_ = -1;
  }
  return exit_code_;
}

std::string TerminalRun::Output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

}  // namespace serwis::scenario
