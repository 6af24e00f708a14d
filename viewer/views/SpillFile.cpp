/*
 * Creates the temporary file and moves whole blocks of bytes at given offsets, turning failed
 * system calls into exceptions built from errno.
 */
#include "views/SpillFile.h"

#include "views/Wording.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace viewer {

namespace {

// Reads errno, so call it before anything else can change it.
[[noreturn]] void fail(SpillStep step) {
  throw std::runtime_error(spillFailureText(step, errno));
}

} // namespace

int openUnnamedFile() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread
  const char *folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  name += "/traced-string-view-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(SpillStep::make);
  }
  // The open descriptor keeps the storage alive without a name; the system frees it on close, even
  // after a crash.
  unlink(name.c_str());
  return fd;
}

void writeAt(int fd, const void *bytes, std::size_t size, std::size_t offset) {
  const auto *from = static_cast<const char *>(bytes);
  while (size > 0) {
    // A call may write only part: with 1000 of 4096 bytes done, the next pass writes 3096 at
    // offset + 1000.
    const ssize_t done = pwrite(fd, from, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      fail(SpillStep::write);
    }
    from += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::size_t>(done);
  }
}

void readAt(int fd, void *bytes, std::size_t size, std::size_t offset) {
  auto *into = static_cast<char *>(bytes);
  while (size > 0) {
    const ssize_t done = pread(fd, into, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      if (done == 0) {
        // End of file sets no errno, so fail() would otherwise report a stale reason.
        errno = EIO;
      }
      fail(SpillStep::read);
    }
    into += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::size_t>(done);
  }
}

void closeFile(int fd) { close(fd); }

} // namespace viewer
