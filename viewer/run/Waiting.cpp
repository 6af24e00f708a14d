/*
 * Turns the status waitpid gives into a Waited, whose Ending words itself through signalText when
 * a signal killed the program.
 */
#include "run/Waiting.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>

namespace viewer {

std::string Ending::describe() const {
  if (!signalled) {
    return "exit status " + std::to_string(code);
  }
  return "killed by " + signalText(code);
}

std::string signalText(int signal) {
  std::string text = "signal " + std::to_string(signal);
  if (const char *name = strsignal(signal); name != nullptr) {
    text += std::string(" (") + name + ")";
  }
  return text;
}

Waited waitFor(pid_t pid, bool block) {
  int status = 0;
  pid_t waited = 0;
  do {
    // Only the non-blocking look can return 0 or asks for stops; a blocking wait sleeps through an
    // ordinary stop.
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
    // The process is reaped by now, so its pid must not be waited for again.
    found.state = Waited::State::ended;
    // Only the low eight bits of an exit status arrive: exit(256) gives 0.
    found.ending = WIFSIGNALED(status) ? Ending{true, WTERMSIG(status)}
                                       : Ending{false, WEXITSTATUS(status)};
  }
  return found;
}

} // namespace viewer
