#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include "support/tmux_session.h"

namespace serwis::testing_support {

int WaitForExit(pid_t pid, double seconds) {
  int status = 0;
  bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace serwis::testing_support
