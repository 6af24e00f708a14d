#include "run/HelperProgram.h"

#include "run/ArgumentVector.h"
#include "run/Waiting.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace viewer {

namespace {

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

} // namespace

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
  const Waited waited = waitFor(pid, true);
  if (waited.state != Waited::State::ended || waited.ending.signalled ||
      waited.ending.code != 0) {
    return std::nullopt;
  }
  return output;
}

} // namespace viewer
