/*
 * Runs a program with posix_spawnp and waits for it to end, its standard output going either to a
 * file or through a pipe into a string. Both ways copy the arguments first, since the spawn call
 * takes arrays of non-const pointers, and both turn the wait status into an Ending. The file
 * variant also changes the environment and ignores two signals in the calling process until the
 * program has ended.
 */
#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

/// A posix_spawn argument or environment vector: pointers into strings
/// that outlive it, ending in a null pointer.
std::vector<char *> pointersTo(std::vector<std::string> &strings) {
  std::vector<char *> pointers(strings.size() + 1, nullptr);
  // The last pointer stays null as the end mark. The pointers hold only while the strings are
  // neither changed nor moved.
  std::transform(strings.begin(), strings.end(), pointers.begin(),
                 [](std::string &s) { return s.data(); });
  return pointers;
}

Ending endingOf(int status) {
  Ending ending;
  if (WIFSIGNALED(status)) {
    ending.signalled = true;
    ending.code = WTERMSIG(status);
  } else {
    ending.code = WEXITSTATUS(status);
  }
  return ending;
}

int waitFor(pid_t pid) {
  int status = 0;
  // A signal handler that runs during the wait can make waitpid fail with EINTR while the child
  // still runs, so the wait starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

/// Ignores a signal for as long as it lives, as a shell does while it waits
/// for a program in the foreground.
class IgnoredSignal {
public:
  explicit IgnoredSignal(int signal) : number(signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN; // NOLINT
    sigemptyset(&ignore.sa_mask);
    sigaction(number, &ignore, &saved);
  }
  ~IgnoredSignal() { sigaction(number, &saved, nullptr); }
  // A copy would restore the old action twice, the first time while the original still has to
  // ignore the signal.
  IgnoredSignal(const IgnoredSignal &) = delete;
  IgnoredSignal &operator=(const IgnoredSignal &) = delete;

private:
  int number;
  struct sigaction saved {};
};

} // namespace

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

Started runProgram(
    const std::vector<std::string> &argv, const std::string &stdoutPath,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    // The = is part of the comparison, so an extra PATH replaces PATH=/bin but leaves PATHS=x
    // alone. Keeping the old entry would put the name in the environment twice.
    const bool replaced =
        std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                    [&](const auto &extra) {
                      return entry.compare(0, extra.first.size() + 1,
                                           extra.first + "=") == 0;
                    });
    if (!replaced) {
      environment.push_back(entry);
    }
  }
  for (const auto &[name, value] : extraEnvironment) {
    environment.push_back(name + '=');
    environment.back() += value;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored signals stay ignored across exec, so the child would inherit what the IgnoredSignal
  // objects set below; these two are put back to their default action in the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // Set before the spawn, so that no signal hits the viewer between start and wait. The
  // destructors restore the old actions only after the return value, and with it the wait, is
  // done.
  const IgnoredSignal interrupt(SIGINT);
  const IgnoredSignal quit(SIGQUIT);
  pid_t pid = 0;
  std::vector<char *> argumentPointers = pointersTo(arguments);
  std::vector<char *> environmentPointers = pointersTo(environment);
  const int error =
      posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes,
                   argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (error != 0) {
    return {std::nullopt, error};
  }
  return {endingOf(waitFor(pid)), 0};
}

std::optional<std::string> outputOf(const std::vector<std::string> &argv) {
  int pipeEnds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes as
  // its standard output stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  std::vector<std::string> arguments = argv;
  std::vector<char *> argumentPointers = pointersTo(arguments);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, arguments.front().c_str(), &actions,
                                 nullptr, argumentPointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the viewer holds a write end, read would never report the end of the output.
  close(pipeEnds[1]);
  std::string output;
  if (error == 0) {
    char buffer[4096];
    // The output is read before the wait: a child that fills the pipe blocks until it is emptied,
    // so waiting first could hang both.
    for (;;) {
      const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(pipeEnds[0]);
  if (error != 0) {
    return std::nullopt;
  }
  const Ending ending = endingOf(waitFor(pid));
  if (ending.signalled || ending.code != 0) {
    return std::nullopt;
  }
  return output;
}

} // namespace viewer
