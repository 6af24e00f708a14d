#include "run/Process.h"

#include "run/Signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

/// An argument or environment vector: pointers into strings that outlive
/// it, ending in a null pointer.
std::vector<char *> pointersTo(std::vector<std::string> &strings) {
  std::vector<char *> pointers(strings.size() + 1, nullptr);
  std::transform(strings.begin(), strings.end(), pointers.begin(),
                 [](std::string &s) { return s.data(); });
  return pointers;
}

[[noreturn]] void fail(const char *what) {
  throw std::system_error(errno, std::generic_category(), what);
}

/// Closes a descriptor once, when asked or when it goes.
class Descriptor {
public:
  explicit Descriptor(int descriptor = -1) : fd(descriptor) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd; }
  void close() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }

private:
  int fd;
};

/// Waits for \p pid to end, retrying when a signal interrupts, or only
/// looks whether it has if \p block is false. Returns 1 if it has ended
/// (\p ending then says how), 0 if it runs on, -1 if the wait failed (errno
/// says why), so that a failed wait is never taken for an exit status.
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

bool isRegularFile(const std::string &path) {
  struct stat file {};
  return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

/// The file that runs for \p name, as a shell finds it: a name with a slash
/// is a path; another is looked up in PATH, then in the current folder.
/// Empty, with \p error set, if there is none.
std::string locate(const std::string &name, int &error) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  error = ENOENT;
  if (name.empty()) {
    return {};
  }
  const char *variable = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
  const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string folder = path.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (isRegularFile(candidate)) {
      if (access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      error = EACCES; // unless one comes later that can run
    }
    start = end + 1;
  }
  if (isRegularFile(name)) {
    return "./" + name;
  }
  return {};
}

/// The viewer's environment with \p extra added, replacing variables of the
/// same names.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>> &extra) {
  std::vector<std::string> environment;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const bool replaced =
        std::any_of(extra.begin(), extra.end(), [&](const auto &added) {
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

/// Everything the child needs to start the program, made before fork so
/// that the child only makes async-signal-safe calls.
struct Command {
  std::string file;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  /// "/bin/sh FILE ARGS...", for a file the system cannot run by itself.
  std::vector<std::string> shellArguments;
};

/// Blocks every signal for as long as it lives, so that no handler runs in
/// a child between fork and exec.
class BlockedSignals {
public:
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    if (sigprocmask(SIG_BLOCK, &all, &saved) != 0) {
      fail("cannot block signals");
    }
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
  BlockedSignals(const BlockedSignals &) = delete;
  BlockedSignals &operator=(const BlockedSignals &) = delete;

private:
  sigset_t saved{};
};

/// The running program: a process leading its own process group, killed
/// and waited for if the viewer leaves before it has ended.
class Child {
public:
  Child() = default;
  ~Child() {
    if (pid > 0 && !done()) {
      signalGroup(SIGKILL);
      wait(true);
    }
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  /// Starts \p command with \p streams as its standard streams. Returns 0,
  /// or the errno value that kept it from starting.
  int start(Command &command, const ProgramStreams &streams);

  void signalGroup(int signal) const {
    if (kill(-pid, signal) != 0) {
      kill(pid, signal); // it left its group
    }
  }

  /// Whether it has ended, or waiting for it failed.
  bool done() const { return ending || waitError != 0; }

  /// Notes whether it has ended, waiting for it if \p block.
  void wait(bool block) {
    if (done()) {
      return;
    }
    Ending ended;
    const int result = waitFor(pid, block, ended);
    if (result > 0) {
      ending = ended;
    } else if (result < 0) {
      waitError = errno;
    }
  }

  pid_t pid = -1;
  std::optional<Ending> ending;
  int waitError = 0;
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
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

int Child::start(Command &command, const ProgramStreams &streams) {
  std::vector<char *> arguments = pointersTo(command.arguments);
  std::vector<char *> environment = pointersTo(command.environment);
  std::vector<char *> shellArguments = pointersTo(command.shellArguments);
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    fail("cannot make a pipe");
  }
  {
    const BlockedSignals blocked;
    pid = fork();
    if (pid == 0) {
      close(report[0]);
      becomeProgram(command.file.data(), arguments.data(), environment.data(),
                    shellArguments.data(), streams, report[1]);
    }
  }
  const int forkError = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    errno = forkError;
    fail("cannot start a process");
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
  wait(true);
  return error;
}

/// Whether \p watch saw \p events.
bool saw(const pollfd &watch, short events) {
  return (watch.revents & events) != 0; // NOLINT(hicpp-signed-bitwise)
}

/// Passes output, input and signals between the viewer and the program
/// until the program has ended and its output is drained.
class Relay {
public:
  Relay(ProgramStreams &programStreams, Child &runningChild,
        const OutputHandler &handler)
      : streams(programStreams), child(runningChild), onOutput(handler) {
    struct stat output {};
    watchViewerOutput = fstat(STDOUT_FILENO, &output) == 0 &&
                        (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
  }

  /// Returns the interruption, as Started::interruption gives it.
  int run();

private:
  void takeSignals();
  void readOutput();
  void readInput();
  void writeInput();
  void endInput();
  void hangUp();

  ProgramStreams &streams;
  Child &child;
  const OutputHandler &onOutput;
  bool outputOpen = true;
  bool inputOpen = true;
  bool watchViewerOutput = false;
  std::string pending; ///< input read, not yet written to the program
  bool atLineStart = true;
  bool quietToTell = false; ///< output came since the last quiet moment
  int interruption = 0;
};

int Relay::run() {
  // After the program has ended, what still holds its output open (a
  // process it left behind) gets this long to write, each time.
  constexpr int kQuietAfterEnd = 100;
  // How long the output must pause, in milliseconds, to be told as quiet.
  constexpr int kQuiet = 100;
  enum : std::size_t { kWake, kOutput, kInput, kProgramInput, kViewerOutput };
  std::array<pollfd, 5> watches{};
  while (!child.done() || outputOpen) {
    const auto watch = [&](std::size_t which, bool wanted, int fd,
                           short events) {
      watches[which] = {wanted ? fd : -1, events, 0};
    };
    watch(kWake, true, CaughtSignals::wakeDescriptor(), POLLIN);
    watch(kOutput, outputOpen, streams.output(), POLLIN);
    watch(kInput, inputOpen && pending.empty() && !child.done(), STDIN_FILENO,
          POLLIN);
    watch(kProgramInput, !pending.empty() && streams.input() >= 0,
          streams.input(), POLLOUT);
    watch(kViewerOutput, watchViewerOutput, STDOUT_FILENO, 0);
    const int ready = poll(watches.data(), watches.size(),
                           child.done()  ? kQuietAfterEnd
                           : quietToTell ? kQuiet
                                         : -1);
    if (ready < 0 && errno != EINTR) {
      fail("cannot wait for the program's output");
    }
    if (ready == 0 && !child.done()) {
      // Nothing for a moment: say so with an empty piece, so that a line
      // begun (a prompt) can be shown while the program waits.
      quietToTell = false;
      onOutput({});
      continue;
    }
    if (ready == 0) {
      break; // ended, and quiet
    }
    if (ready < 0) {
      continue;
    }
    constexpr short kAny = POLLIN | POLLOUT | POLLHUP | POLLERR | POLLNVAL;
    if (saw(watches[kWake], POLLIN)) {
      takeSignals();
    }
    if (saw(watches[kOutput], kAny)) {
      readOutput();
    }
    if (saw(watches[kInput], kAny)) {
      readInput();
    }
    if (saw(watches[kProgramInput], kAny)) {
      writeInput();
    }
    if (saw(watches[kViewerOutput], POLLERR | POLLHUP)) {
      hangUp();
    }
  }
  return interruption;
}

void Relay::takeSignals() {
  const unsigned long long arrived = CaughtSignals::takeArrived();
  const auto came = [arrived](int signal) {
    return (arrived >> static_cast<unsigned>(signal) & 1U) != 0;
  };
  for (const int signal : kEndingSignals) {
    if (came(signal) && !child.done()) {
      child.signalGroup(signal);
    }
  }
  if (interruption == 0) {
    interruption = CaughtSignals::firstEnding();
  }
  if (came(SIGWINCH)) {
    streams.copyWindowSize();
  }
  if (came(SIGCHLD)) {
    child.wait(false);
  }
}

void Relay::readOutput() {
  std::array<char, 16384> buffer{};
  const ssize_t got = read(streams.output(), buffer.data(), buffer.size());
  if (got > 0) {
    onOutput(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    quietToTell = true;
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The end of a pipe, or EIO once no process has the terminal open.
    outputOpen = false;
    child.wait(false);
  }
}

void Relay::readInput() {
  std::array<char, 4096> buffer{};
  const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
  if (got > 0) {
    pending.append(buffer.data(), static_cast<std::size_t>(got));
    atLineStart = pending.back() == '\n';
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    endInput();
  }
}

void Relay::endInput() {
  inputOpen = false;
  pending += streams.endOfInput(atLineStart);
}

void Relay::writeInput() {
  const ssize_t written =
      write(streams.input(), pending.data(), pending.size());
  if (written >= 0) {
    pending.erase(0, static_cast<std::size_t>(written));
  } else if (errno != EINTR && errno != EAGAIN) {
    pending.clear(); // the program is gone, or closed its input
    inputOpen = false;
  }
}

void Relay::hangUp() {
  watchViewerOutput = false;
  if (interruption == 0) {
    interruption = SIGPIPE;
  }
  if (!child.done()) {
    child.signalGroup(SIGHUP);
  }
  streams.hangUp();
  outputOpen = false;
  inputOpen = false;
  pending.clear();
}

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
    const std::vector<std::string> &argv,
    const std::vector<std::pair<std::string, std::string>> &extraEnvironment,
    const OutputHandler &onOutput, Connection connection) {
  const CaughtSignals signals;
  Started started;
  Command command;
  command.file = locate(argv.front(), started.error);
  if (command.file.empty()) {
    return started;
  }
  started.error = 0;
  command.arguments = argv;
  command.environment = environmentWith(extraEnvironment);
  command.shellArguments = argv;
  command.shellArguments.front() = command.file;
  command.shellArguments.insert(command.shellArguments.begin(), "/bin/sh");

  ProgramStreams streams(connection);
  Child child;
  started.error = child.start(command, streams);
  if (started.error != 0) {
    return started;
  }
  started.ran = true;
  streams.closeProgramEnds();
  Relay relay(streams, child, onOutput);
  started.interruption = relay.run();
  child.wait(true);
  started.ending = child.ending;
  started.error = child.waitError;
  return started;
}

/// Runs \p argv with \p input on its standard input and returns its
/// standard output; nothing if it cannot be run. Its standard error is
/// discarded. Writing and reading take turns, so that neither side waits
/// on a full pipe, however long the input.
std::optional<std::string> outputOf(std::vector<std::string> argv,
                                    const std::string &input) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Descriptor inRead(in[0]);
  Descriptor inWrite(in[1]);
  if (pipe2(out, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Descriptor outRead(out[0]);
  Descriptor outWrite(out[1]);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  std::vector<char *> pointers = pointersTo(argv);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, pointers.front(), &actions, nullptr,
                                 pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  inRead.close();
  outWrite.close();
  if (error != 0) {
    return std::nullopt;
  }

  std::string output;
  std::size_t written = 0;
  char buffer[65536];
  while (outRead.get() >= 0) {
    pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {inWrite.get(), POLLOUT, 0}};
    const nfds_t count = inWrite.get() >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      const ssize_t n =
          write(inWrite.get(), input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      if ((n < 0 && errno != EINTR && errno != EAGAIN) ||
          written == input.size()) {
        inWrite.close(); // end of input: addr2line answers the rest
      }
    }
    if (fds[0].revents != 0) {
      const ssize_t n = read(outRead.get(), buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        outRead.close();
      }
    }
  }
  inWrite.close();
  Ending ending;
  if (waitFor(pid, true, ending) <= 0 || ending.signalled || ending.code != 0) {
    return std::nullopt;
  }
  return output;
}

} // namespace viewer
