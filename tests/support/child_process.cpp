#include "support/child_process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/tmux_session.h"

namespace serwis::testing_support {

int WaitForExit(pid_t pid, double seconds) {
  int status = 0;
  // A pidfd becomes readable when the child ends.
  const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // No pidfd to wake on: wait for the end itself, without the deadline.
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, pidfd, seconds);
  if (pidfd >= 0) ::close(pidfd);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace serwis::testing_support
