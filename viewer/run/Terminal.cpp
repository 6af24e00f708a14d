#include "run/Terminal.h"

#include "Messages.h"
#include "run/Fail.h"
#include "views/Wording.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace viewer {

namespace {

/// Adds \p flag to those of \p fd that \p get reads and \p set writes
/// (F_GETFD and F_SETFD, or F_GETFL and F_SETFL).
bool addFlag(int fd, int get, int set, int flag) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int flags = fcntl(fd, get);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  return flags >= 0 && fcntl(fd, set, flags | flag) == 0;
}

/// Sets close-on-exec on \p fd, so that no other program inherits it.
bool closeOnExec(int fd) { return addFlag(fd, F_GETFD, F_SETFD, FD_CLOEXEC); }

/// A pseudo-terminal that passes bytes unchanged and echoes nothing; false,
/// with errno set, if there is none.
bool openTerminal(int &master, int &slave) {
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    return false;
  }
  termios settings{};
  bool set = tcgetattr(slave, &settings) == 0;
  if (set) {
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    set = tcsetattr(slave, TCSANOW, &settings) == 0 && closeOnExec(master) &&
          closeOnExec(slave);
  }
  if (!set) {
    const int error = errno;
    close(master);
    close(slave);
    errno = error;
  }
  return set;
}

/// Makes writes to \p fd return at once with what fits, so that the viewer
/// never waits on a program that does not read its input. (On the master of
/// a pseudo-terminal this also holds for reads, which wait in poll anyway.)
bool setNonBlocking(int fd) {
  return addFlag(fd, F_GETFL, F_SETFL, O_NONBLOCK);
}

} // namespace

ProgramStreams::ProgramStreams(Connection wanted) {
  if (wanted == Connection::terminal) {
    int master = -1;
    int slave = -1;
    if (openTerminal(master, slave)) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
      const int secondMaster = fcntl(master, F_DUPFD_CLOEXEC, 0);
      if (secondMaster >= 0) {
        isTerminal = true;
        ends = {master, secondMaster, slave, -1};
        copyWindowSize();
        setNonBlockingOrThrow(master);
        return;
      }
      close(master);
      close(slave);
    }
    static bool said = false;
    if (!said) {
      said = true;
      say(noTerminalText(errno));
    }
  }
  std::array<int, 2> out{};
  std::array<int, 2> in{};
  if (pipe2(out.data(), O_CLOEXEC) != 0) {
    fail(runFailureText(RunStep::makePipe));
  }
  if (pipe2(in.data(), O_CLOEXEC) != 0) {
    const int error = errno;
    close(out[0]);
    close(out[1]);
    fail(runFailureText(RunStep::makePipe), error);
  }
  ends = {out[0], in[1], in[0], out[1]};
  setNonBlockingOrThrow(in[1]);
}

void ProgramStreams::setNonBlockingOrThrow(int fd) {
  if (!setNonBlocking(fd)) {
    const int error = errno;
    closeAll();
    fail(runFailureText(RunStep::setDescriptorFlags), error);
  }
}

void ProgramStreams::closeAll() {
  for (std::size_t which = 0; which < ends.size(); ++which) {
    closeEnd(which);
  }
}

ProgramStreams::~ProgramStreams() { closeAll(); }

void ProgramStreams::closeEnd(std::size_t which) {
  if (ends[which] >= 0) {
    close(ends[which]);
    ends[which] = -1;
  }
}

bool ProgramStreams::attachInChild() const noexcept {
  const int in = ends[kProgramRead];
  const int out = ends[kProgramWrite] >= 0 ? ends[kProgramWrite] : in;
  if (setsid() < 0) {
    return false;
  }
  if (isTerminal && ioctl(in, TIOCSCTTY, 0) != 0) { // NOLINT
    return false;
  }
  // dup2 clears close-on-exec on the copies, which the program keeps.
  return dup2(in, STDIN_FILENO) >= 0 && dup2(out, STDOUT_FILENO) >= 0 &&
         dup2(out, STDERR_FILENO) >= 0;
}

void ProgramStreams::closeProgramEnds() {
  closeEnd(kProgramRead);
  closeEnd(kProgramWrite);
}

std::string ProgramStreams::endOfInput(bool atLineStart) {
  if (!isTerminal) {
    closeEnd(kViewerWrite);
    return {};
  }
  termios settings{};
  if (tcgetattr(ends[kViewerWrite], &settings) != 0 ||
      (settings.c_lflag & ICANON) == 0) {
    return {};
  }
  // In the middle of a line, a first end-of-file character hands the line
  // over without its end; the next one, at the start of a line, is the end.
  const char eof = static_cast<char>(settings.c_cc[VEOF]);
  return atLineStart ? std::string(1, eof) : std::string(2, eof);
}

void ProgramStreams::copyWindowSize() const {
  winsize size{};
  if (isTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) { // NOLINT
    ioctl(ends[kViewerWrite], TIOCSWINSZ, &size);                   // NOLINT
  }
}

void ProgramStreams::hangUp() {
  closeEnd(kViewerRead);
  closeEnd(kViewerWrite);
}

} // namespace viewer
