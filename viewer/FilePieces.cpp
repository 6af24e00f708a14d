#include "FilePieces.h"
#include "views/Wording.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

FilePieces::FilePieces(std::string file, bool appears)
    : path(std::move(file)), mayAppear(appears), buffer(65536) {}

FilePieces::~FilePieces() {
  if (fd >= 0) {
    close(fd);
  }
}

bool FilePieces::open() {
  if (fd >= 0 || failure != 0) {
    return failure == 0;
  }
  // Without blocking: a FIFO without a writer would hold the viewer up.
  fd = ::open(path.c_str(), // NOLINT(*-vararg)
              O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (!(mayAppear && errno == ENOENT)) {
      failure = errno;
    }
    return failure == 0;
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    failure = EISDIR;
  } else if (fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device or a FIFO may never end (/dev/zero): only files are runs.
    failure = kNotRegular;
  }
  return failure == 0;
}

std::string_view FilePieces::next() {
  if (!open() || fd < 0) {
    return {};
  }
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got >= 0) {
      // The view points into buffer, so the next read overwrites it. At the end got is 0, and a
      // later call reads on from there.
      return {buffer.data(), static_cast<std::size_t>(got)};
    }
    if (errno != EINTR) {
      failure = errno;
      return {};
    }
  }
}

std::string FilePieces::problem() const {
  return failure == kNotRegular ? notRegularFileText()
                                : std::string(std::strerror(failure));
}

} // namespace viewer
