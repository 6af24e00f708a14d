/*
 * Opens the records file, either for appends or for a shared mapping, and writes to it through a
 * bare descriptor that the caller owns. Both ways of opening refuse unsuitable files and finish by
 * moving the descriptor clear of the standard streams. Failures come back as -1 or false: opening
 * for appends complains itself, while a failed write leaves its reason in errno for the caller. A
 * file's device and inode, taken once, later tell whether the descriptor still refers to it.
 */
#include "records/RecordsFile.h"

#include "records/Complaint.h"
#include "records/MappedLayout.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace traced_string::records {

namespace {

constexpr const char *kVariable = "TRACED_STRING_EVENTS";

#if !defined(_WIN32)
/// Gives \p fd, opened at \p path, a number above 2, so that the records
/// never go to a standard stream that the program closed; on failure,
/// complains and gives -1.
int aboveStandardStreams(const char *path, int fd) {
  // If the program closed stdout, open() may give 1; F_DUPFD_CLOEXEC then picks the lowest free
  // number from 3 up.
  if (fd > 2) {
    return fd;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // Kept before close(), which may change errno.
  const int error = errno;
  close(fd); // the standard stream stays closed, as the program left it
  if (moved < 0) {
    complain(path, error);
    return -1;
  }
  return moved;
}
#endif

} // namespace

// Null where the variable is unset and, with secure_getenv, also where the program runs in secure
// execution, such as set-user-ID.
const char *recordsPath() {
#if defined(TRACED_STRING_HAVE_SECURE_GETENV)
  return secure_getenv(kVariable);
#else
  return std::getenv(kVariable); // NOLINT(concurrency-mt-unsafe)
#endif
}

int openForAppending(const char *path) {
#if defined(_WIN32)
  const int fd =
      _open(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
            _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    complain(path, errno);
  }
  return fd;
#else
  // Without a reader, a FIFO opened without O_NONBLOCK would block here.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = open(path, kFlags, 0644);
  if (fd < 0) {
    complain(path, errno);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    complain(path, errno);
    close(fd);
    return -1;
  }
  // Checked on the open descriptor, so the answer holds for the very file written to. O_NONBLOCK
  // has done its work by then and is cleared below, so that later writes wait as usual.
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) {
    complain(path, "neither a regular file nor a character device");
    close(fd);
    return -1;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int flags = fcntl(fd, F_GETFL);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    complain(path, errno);
    close(fd);
    return -1;
  }
  return aboveStandardStreams(path, fd);
#endif
}

#if !defined(_WIN32)
// Gives -1 without a complaint unless the file already exists with the mapped layout's magic; it
// never creates one.
int openMapped(const char *path) {
  struct stat status {};
  // Looked at before opening, so that a FIFO or device is not opened just to be refused.
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) < mapped::kHeaderSize) {
    return -1;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  char magic[mapped::kMagic.size()] = {};
  // Checked again, since the path may name another file by now.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic) ||
      std::string_view(magic, sizeof magic) != mapped::kMagic) {
    close(fd);
    return -1;
  }
  return aboveStandardStreams(path, fd);
}
#else
int openMapped(const char *) { return -1; }
#endif

#if !defined(_WIN32)
FileIdentity identityOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return {};
  }
  return {static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino)};
}

bool stillNames(int fd, const FileIdentity &identity) {
  struct stat status {};
  return fstat(fd, &status) == 0 &&
         static_cast<std::uint64_t>(status.st_dev) == identity.device &&
         static_cast<std::uint64_t>(status.st_ino) == identity.inode;
}

void takeFileSizeSignal() {
  sigset_t fileSize;
  sigemptyset(&fileSize);
  sigaddset(&fileSize, SIGXFSZ);
  const timespec now{};
  // The zero timeout makes this a poll: with no SIGXFSZ pending it ends at once with EAGAIN, and
  // only an interruption repeats it.
  while (sigtimedwait(&fileSize, nullptr, &now) == -1 && errno == EINTR) {
  }
}
#else
FileIdentity identityOf(int) { return {}; }

bool stillNames(int, const FileIdentity &) { return true; }

void takeFileSizeSignal() {}
#endif

void closeRecords(int fd) {
#if defined(_WIN32)
  _close(fd);
#else
  close(fd);
#endif
}

bool writeOnce(int fd, std::string_view bytes) {
#if defined(_WIN32)
  const int written =
      _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
  const ssize_t written = write(fd, bytes.data(), bytes.size());
#endif
  if (written < 0) {
    const int error = errno;
    if (error == EFBIG) {
      takeFileSizeSignal();
    }
    // sigtimedwait() may have changed errno.
    errno = error;
    return false;
  }
  // A short write is not continued: if 100 of 300 bytes went in, they stay in the file and the
  // call fails as for a full disk.
  if (static_cast<std::size_t>(written) != bytes.size()) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

} // namespace traced_string::records
