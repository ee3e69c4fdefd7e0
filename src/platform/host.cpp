/*
 * Gives the computer's name and runs an external program in the foreground. run_program looks the
 * program up in PATH, starts it with this process's environment, and waits for it to finish. It
 * suspends the screen backend around both steps so the program has the terminal.
 */
#include "platform/host.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "platform/screen_backend.h"

extern char** environ;

namespace serwis::platform {

std::string computer_name() {
  if (const char* v = std::getenv("COMPUTERNAME"); v && *v) return v;
  char buf[256] = {};
  // The zeroed buffer, with one byte held back from gethostname, keeps a terminating zero even
  // when the name is cut short.
  if (::gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

Status run_program(const std::vector<std::string>& argv, int* exit_code) {
  if (argv.empty()) return Status::IoError("no program to run");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  ScreenBackend* term = screen().backend();
  if (term) term->suspend();
  pid_t pid = 0;
  // posix_spawnp returns its error number rather than setting errno, which is why the message
  // below uses strerror(rc).
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  int status = 0;
  if (rc == 0) {
    // Waits again when a signal interrupts the wait, so the status read is that of the finished
    // child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (term) term->resume();
  if (rc != 0) return Status::IoError("cannot run " + argv[0] + ": " + std::strerror(rc));
  if (WIFEXITED(status)) *exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) *exit_code = 128 + WTERMSIG(status);
  else *exit_code = -1;
  return Status::Ok();
}

}  // namespace serwis::platform
