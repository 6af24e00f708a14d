/*
 * Forks and executes a program, then signals and reaps it. A Command holds the strings that
 * start() turns into pointer arrays before forking; the child resets its signals, attaches its
 * streams and calls exec. If that fails, it sends errno back through a pipe, which start() reads
 * to tell success from failure. The result of wait() is kept in ending or waitError, and done() is
 * true once either is set.
 */
#include "run/Child.h"

#include "run/ArgumentVector.h"
#include "run/Fail.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

/// The viewer's environment with \p extra added, replacing variables of the
/// same names.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>> &extra) {
  std::vector<std::string> environment;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const bool replaced =
        std::any_of(extra.begin(), extra.end(), [&](const auto &added) {
          // The '=' is part of the comparison: adding PATH drops "PATH=/bin" but keeps
          // "PATHEXT=x".
          return entry.compare(0, added.first.size() + 1, added.first + "=") ==
                 0;
        });
    if (!replaced) {
      environment.push_back(entry);
    }
  }
  for (const auto &[name, value] : extra) {
    environment.push_back(name + '=');
    environment.back() += value;
  }
  return environment;
}

/// Blocks every signal for as long as it lives, so that no handler runs in
/// a child between fork and exec.
class BlockedSignals {
public:
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    if (sigprocmask(SIG_BLOCK, &all, &saved) != 0) {
      fail(runFailureText(RunStep::blockSignals));
    }
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
  BlockedSignals(const BlockedSignals &) = delete;
  BlockedSignals &operator=(const BlockedSignals &) = delete;

private:
  sigset_t saved{};
};

/// The program's side of fork: default signal actions, its streams, exec.
/// Only async-signal-safe calls. Reports an exec error on \p report.
[[noreturn]] void becomeProgram(char *file, char **arguments,
                                char **environment, char **shellArguments,
                                const ProgramStreams &streams, int report) {
  struct sigaction byDefault {};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  // Exec resets caught signals but leaves ignored ones ignored, so these are reset by hand. This
  // comes before unblocking, or a pending signal could run the viewer's handler in the child.
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGWINCH, SIGPIPE}) {
    sigaction(signal, &byDefault, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  if (sigprocmask(SIG_SETMASK, &none, nullptr) == 0 &&
      streams.attachInChild()) {
    execve(file, arguments, environment);
    if (errno == ENOEXEC) {
      execve(shellArguments[0], shellArguments, environment);
    }
  }
  // Reached only if the mask, the streams or exec failed; errno is saved before write() can change
  // it.
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  // Unlike exit(), this runs no exit handlers and flushes no stdio buffers copied from the viewer.
  _exit(127);
}

} // namespace

Command::Command(
    std::string found, const std::vector<std::string> &argv,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment)
    : file(std::move(found)), arguments(argv),
      environment(environmentWith(extraEnvironment)), shellArguments(argv) {
  // With argv {"run", "-v"} and file "/opt/run" this gives {"/bin/sh", "/opt/run", "-v"}. argv
  // must not be empty.
  shellArguments.front() = file;
  shellArguments.insert(shellArguments.begin(), "/bin/sh");
}

Child::~Child() {
  // Before a successful fork pid is not positive, and there is nothing to kill.
  if (pid > 0 && !done()) {
    signalGroup(SIGKILL);
    wait(true);
  }
}

int Child::start(Command &command, const ProgramStreams &streams) {
  name = command.arguments.front();
  std::vector<char *> argumentPointers = pointersTo(command.arguments);
  std::vector<char *> environmentPointers = pointersTo(command.environment);
  std::vector<char *> shellPointers = pointersTo(command.shellArguments);
  std::array<int, 2> report{};
  // Close-on-exec lets a successful exec close the child's write end, which start() reads as end
  // of file.
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    fail(runFailureText(RunStep::makePipe));
  }
  {
    const BlockedSignals blocked;
    pid = fork();
    if (pid == 0) {
      close(report[0]);
      becomeProgram(command.file.data(), argumentPointers.data(),
                    environmentPointers.data(), shellPointers.data(), streams,
                    report[1]);
    }
  }
  const int forkError = errno;
  // While the viewer held its own write end open, the read below would never see the end of the
  // pipe.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    fail(runFailureText(RunStep::startProcess), forkError);
  }
  // The pipe closes without a word when exec succeeds.
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof error)) {
    return 0;
  }
  // Reaps the child that has just reported its error, so that no zombie stays behind.
  wait(true);
  return error;
}

void Child::signalGroup(int signal) const {
  if (kill(-pid, signal) != 0) {
    kill(pid, signal); // it left its group
  }
}

void Child::signalGroupAwake(int signal) const {
  signalGroup(signal);
  signalGroup(SIGCONT);
}

int Child::wait(bool block) {
  // A reaped pid may be reused by the system, so it is not waited for again.
  if (done()) {
    return 0;
  }
  const Waited waited = waitFor(pid, block);
  if (waited.state == Waited::State::ended) {
    ending = waited.ending;
  } else if (waited.state == Waited::State::failed) {
    waitError = errno;
  }
  return waited.stopSignal;
}

} // namespace viewer
