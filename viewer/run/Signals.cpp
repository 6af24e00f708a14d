#include "run/Signals.h"

#include "run/Fail.h"
#include "views/Wording.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

/// Every signal caught: the ending ones, a program's end and a new window
/// size.
constexpr std::array<int, 6> kCaught = {SIGINT,  SIGTERM, SIGHUP,
                                        SIGQUIT, SIGCHLD, SIGWINCH};

// What the handler writes to: set before the handlers, read by them and by
// the loop that waits for the program.
volatile std::sig_atomic_t arrivedBits = 0;
volatile std::sig_atomic_t firstEndingSignal = 0;
std::array<int, 2> wakePipe = {-1, -1};
int instances = 0;
std::array<struct sigaction, kCaught.size()> savedActions{};

bool isEnding(int signal) {
  return std::find(std::begin(kEndingSignals), std::end(kEndingSignals),
                   signal) != std::end(kEndingSignals);
}

bool isIgnored(const struct sigaction &action) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  return action.sa_handler == SIG_IGN;
}

/// Notes the signal and wakes the loop. Only async-signal-safe calls; the
/// other caught signals are blocked while it runs.
extern "C" void note(int signal) {
  const int savedErrno = errno;
  arrivedBits =
      static_cast<std::sig_atomic_t>(static_cast<unsigned>(arrivedBits) |
                                     (1U << static_cast<unsigned>(signal)));
  if (firstEndingSignal == 0 && isEnding(signal)) {
    firstEndingSignal = signal;
  }
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, &action, nullptr) != 0) {
    fail(runFailureText(RunStep::setSignalAction));
  }
}

} // namespace

CaughtSignals::CaughtSignals() {
  if (instances++ > 0) {
    return;
  }
  if (pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    instances = 0;
    fail(runFailureText(RunStep::makeSignalPipe));
  }
  arrivedBits = 0;
  firstEndingSignal = 0;
  struct sigaction action {};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  action.sa_handler = note;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kCaught) {
    sigaddset(&action.sa_mask, signal);
  }
  for (std::size_t i = 0; i < kCaught.size(); ++i) {
    // An ending signal ignored from the start (as a shell's script ignores
    // SIGINT for what it runs in the background) stays ignored.
    const bool set = sigaction(kCaught[i], nullptr, &savedActions[i]) == 0 &&
                     ((isEnding(kCaught[i]) && isIgnored(savedActions[i])) ||
                      sigaction(kCaught[i], &action, nullptr) == 0);
    if (!set) {
      const int error = errno;
      while (i-- > 0) {
        sigaction(kCaught[i], &savedActions[i], nullptr);
      }
      close(wakePipe[0]);
      close(wakePipe[1]);
      instances = 0;
      fail(runFailureText(RunStep::catchSignals), error);
    }
  }
}

CaughtSignals::~CaughtSignals() {
  if (--instances > 0) {
    return;
  }
  for (std::size_t i = 0; i < kCaught.size(); ++i) {
    sigaction(kCaught[i], &savedActions[i], nullptr);
  }
  close(wakePipe[0]);
  close(wakePipe[1]);
  wakePipe = {-1, -1};
}

int CaughtSignals::wakeDescriptor() { return wakePipe[0]; }

unsigned long long CaughtSignals::takeArrived() {
  std::array<char, 64> bytes{};
  while (read(wakePipe[0], bytes.data(), bytes.size()) > 0) {
  }
  // Taken with the signals blocked, so that none slips between the read
  // and the reset.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const auto bits = static_cast<unsigned long long>(arrivedBits);
  arrivedBits = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return bits;
}

int CaughtSignals::firstEnding() { return firstEndingSignal; }

void setProcessSignals() {
  setDisposition(SIGPIPE, SIG_IGN);
  struct sigaction child {};
  if (sigaction(SIGCHLD, nullptr, &child) != 0) {
    fail(runFailureText(RunStep::readSignalAction));
  }
  if (isIgnored(child)) {
    setDisposition(SIGCHLD, SIG_DFL);
  }
}

bool outputClosed() {
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) != 0 ||
      !(S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode))) {
    return false;
  }
  pollfd watch{STDOUT_FILENO, 0, 0};
  return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLERR | POLLHUP)) !=
                                       0; // NOLINT(hicpp-signed-bitwise)
}

} // namespace viewer
