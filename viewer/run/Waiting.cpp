#include "run/Waiting.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>

namespace viewer {

std::string Ending::describe() const {
  if (!signalled) {
    return "exit status " + std::to_string(code);
  }
  std::string text = "killed by signal " + std::to_string(code);
  if (const char *name = strsignal(code); name != nullptr) {
    text += std::string(" (") + name + ")";
  }
  return text;
}

int waitFor(pid_t pid, bool block, Ending &ending) {
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited <= 0) {
    return waited < 0 ? -1 : 0;
  }
  if (WIFSIGNALED(status)) {
    ending = {true, WTERMSIG(status)};
  } else {
    ending = {false, WEXITSTATUS(status)};
  }
  return 1;
}

} // namespace viewer
