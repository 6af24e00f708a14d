/*
 * Turns one waitpid result into a Waited, ruling out failure and zero before decoding the status,
 * which is meaningful only for a reported change.
 */
#include "run/Waiting.h"

#include <cerrno>
#include <sys/wait.h>

namespace viewer {

Waited waitFor(pid_t pid, bool block) {
  int status = 0;
  pid_t waited = 0;
  do {
    // Blocking leaves out WUNTRACED, so a child that merely stops keeps the caller waiting.
    waited = waitpid(pid, &status, block ? 0 : WNOHANG | WUNTRACED);
  } while (waited < 0 && errno == EINTR);
  Waited found;
  if (waited < 0) {
    found.state = Waited::State::failed;
  } else if (waited == 0) {
    found.state = Waited::State::running;
  } else if (WIFSTOPPED(status)) {
    found.state = Waited::State::stopped;
    found.stopSignal = WSTOPSIG(status);
  } else {
    found.state = Waited::State::ended;
    // Death by SIGKILL gives {true, 9}, so shellStatus() is 137.
    found.ending = WIFSIGNALED(status) ? Ending{true, WTERMSIG(status)}
                                       : Ending{false, WEXITSTATUS(status)};
  }
  return found;
}

} // namespace viewer
