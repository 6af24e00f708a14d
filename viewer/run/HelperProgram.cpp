#include "run/HelperProgram.h"

#include "run/ArgumentVector.h"
#include "run/Signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

/// A pipe whose ends are closed when it goes, if not before.
class Pipe {
public:
  static constexpr std::size_t kRead = 0;
  static constexpr std::size_t kWrite = 1;

  /// Both ends are -1, with errno set, if no pipe can be made.
  Pipe() {
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
      ends = {-1, -1};
    }
  }
  ~Pipe() {
    close(kRead);
    close(kWrite);
  }
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;

  /// The end \p which (kRead or kWrite); -1 once closed.
  int end(std::size_t which) const { return ends[which]; }
  void close(std::size_t which) {
    if (ends[which] >= 0) {
      ::close(ends[which]);
      ends[which] = -1;
    }
  }

private:
  std::array<int, 2> ends{-1, -1};
};

/// Whether an ending signal has come since the first CaughtSignals.
bool endingSignalCame() { return CaughtSignals::firstEnding() != 0; }

/// Waits as poll does, with no time limit, unless an ending signal has come
/// or comes meanwhile: the signals are let in only while it waits, so that
/// none comes between the look and the wait unseen. Returns poll's result,
/// or -1 with errno EINTR for a signal.
int pollUnlessEnding(pollfd *watches, nfds_t count) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) {
    sigaddset(&ending, signal);
  }
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  int ready = -1;
  errno = EINTR;
  if (!endingSignalCame()) {
    ready = ppoll(watches, count, nullptr, &before);
  }
  const int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ready;
}

/// Starts \p argv with \p in and \p out as its standard input and output;
/// its pid, or -1 with errno set.
pid_t spawn(std::vector<std::string> &argv, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return -1;
  }
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // The viewer ignores SIGPIPE; the helper need not.
  sigset_t byDefault;
  sigemptyset(&byDefault);
  sigaddset(&byDefault, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &byDefault);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char *> pointers = pointersTo(argv);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, pointers.front(), &actions, &attributes,
                                 pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  errno = error;
  return error == 0 ? pid : -1;
}

} // namespace

HelperRun runHelper(std::vector<std::string> argv, const std::string &input) {
  HelperRun run;
  if (endingSignalCame()) {
    run.interrupted = true;
    return run;
  }
  Pipe in;
  Pipe out;
  if (in.end(Pipe::kRead) < 0 || out.end(Pipe::kRead) < 0) {
    run.startError = errno;
    return run;
  }
  const pid_t pid = spawn(argv, in.end(Pipe::kRead), out.end(Pipe::kWrite));
  if (pid < 0) {
    run.startError = errno;
    return run;
  }
  in.close(Pipe::kRead);
  out.close(Pipe::kWrite);
  // Writes take what fits, so that the answers are read while the rest of
  // the input waits.
  const int inputEnd = in.end(Pipe::kWrite);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const bool nonBlocking = fcntl(inputEnd, F_SETFL, O_NONBLOCK) == 0;
  if (input.empty() || !nonBlocking) {
    in.close(Pipe::kWrite);
  }
  std::size_t written = 0;
  std::array<char, 65536> buffer{};
  while (out.end(Pipe::kRead) >= 0) {
    std::array<pollfd, 2> watches = {pollfd{out.end(Pipe::kRead), POLLIN, 0},
                                     pollfd{in.end(Pipe::kWrite), POLLOUT, 0}};
    const nfds_t count = in.end(Pipe::kWrite) >= 0 ? 2 : 1;
    if (pollUnlessEnding(watches.data(), count) < 0) {
      if (errno == EINTR && !endingSignalCame()) {
        continue;
      }
      break; // killed below
    }
    if (count == 2 && watches[1].revents != 0) {
      const ssize_t n = write(in.end(Pipe::kWrite), input.data() + written,
                              input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      if ((n < 0 && errno != EINTR && errno != EAGAIN) ||
          written == input.size()) {
        in.close(Pipe::kWrite); // the end of the input: it answers the rest
      }
    }
    if (watches[0].revents != 0) {
      const ssize_t n =
          read(out.end(Pipe::kRead), buffer.data(), buffer.size());
      if (n > 0) {
        run.output.append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        out.close(Pipe::kRead);
      }
    }
  }
  run.interrupted = endingSignalCame();
  if (out.end(Pipe::kRead) >= 0 || run.interrupted) {
    kill(pid, SIGKILL);
  }
  const Waited waited = waitFor(pid, true);
  if (waited.state == Waited::State::ended && !run.interrupted) {
    run.ending = waited.ending;
  }
  return run;
}

} // namespace viewer
