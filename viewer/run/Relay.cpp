#include "run/Relay.h"

#include "Messages.h"
#include "run/Fail.h"
#include "run/Signals.h"
#include "views/Wording.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

/// Whether \p watch saw \p events.
bool saw(const pollfd &watch, short events) {
  return (watch.revents & events) != 0; // NOLINT(hicpp-signed-bitwise)
}

} // namespace

Relay::Relay(ProgramStreams &programStreams, Child &runningChild,
             const OutputHandler &handler)
    : streams(programStreams), child(runningChild), onOutput(handler) {
  struct stat output {};
  watchViewerOutput = fstat(STDOUT_FILENO, &output) == 0 &&
                      (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
}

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
      fail(runFailureText(RunStep::waitForOutput));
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
    if (!came(signal) || child.done()) {
      continue;
    }
    if (++endingSignals == 1) {
      child.signalGroupAwake(signal);
      continue;
    }
    // It went on after the first: the second ends it, whatever it does
    // with signals, as a second Ctrl-C does in a debugger.
    say(wentOnText(child.name, child.pid, CaughtSignals::firstEnding()));
    child.signalGroupAwake(SIGKILL);
  }
  if (interruption == 0) {
    interruption = CaughtSignals::firstEnding();
  }
  if (came(SIGWINCH)) {
    streams.copyWindowSize();
  }
  if (came(SIGCHLD)) {
    lookAtChild();
  }
}

void Relay::lookAtChild() {
  const int stop = child.wait(false);
  if (stop == 0) {
    return;
  }
  // Only someone who sees it can let it go on: show what came, and say so.
  onOutput({});
  say(stoppedText(child.name, child.pid, stop));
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
    lookAtChild();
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
    child.signalGroupAwake(SIGHUP);
  }
  streams.hangUp();
  outputOpen = false;
  inputOpen = false;
  pending.clear();
}

} // namespace viewer
