/*
 * Creates a records file in the mapped layout, reads its committed slots back, and turns such a
 * file into plain text of the same name. The reader walks forward from the header: next() takes
 * the reserved end from the header, limits it to the file's size, and has reach() map the part
 * around the current offset. Conversion is that same walk, run as for a file whose writers have
 * ended, with each text copied into a second file that then replaces the first.
 */
#include <traced_string/MappedRecordsFile.h>

#include "records/MappedLayout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace traced_string::records {

namespace {

/// How much of the file the reader maps at a time, around the slot it
/// reads: a few thousand records.
constexpr std::size_t kWindow = std::size_t{1} << 20U;

/// The word at \p at, as the writer that committed it left it.
std::uint64_t wordAt(const unsigned char *at) {
  // Pairs with the release store that commits a slot: once the flag is seen here, the text stored
  // before it is visible too.
  return __atomic_load_n(reinterpret_cast<const std::uint64_t *>(at), // NOLINT
                         __ATOMIC_ACQUIRE);
}

} // namespace

bool beginsMappedRecords(std::string_view start) {
  static_assert(mapped::kMagic.size() == kMappedMarkSize,
                "kMappedMarkSize must be the size of the header's mark");
  return start.substr(0, mapped::kMagic.size()) == mapped::kMagic;
}

bool createMappedRecords(const std::string &path) {
  // O_EXCL makes the call fail where the path already exists, so a file already holding records is
  // not overwritten.
  const int fd = open(path.c_str(), // NOLINT(cppcoreguidelines-pro-type-vararg)
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  unsigned char header[mapped::kHeaderSize] = {};
  std::memcpy(header, mapped::kMagic.data(), mapped::kMagic.size());
  // No slot is reserved yet, so the first writer's addition gets offset 64, just past the header.
  const std::uint64_t end = mapped::kHeaderSize;
  std::memcpy(header + mapped::kEndOffset, &end, sizeof end); // NOLINT
  const bool written =
      write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
  // close() may change errno, so the write's error is put back for the caller.
  const int error = errno;
  close(fd);
  errno = error;
  return written;
}

MappedRecordsReader::MappedRecordsReader(const std::string &path)
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)),
      offset(mapped::kHeaderSize) {}

MappedRecordsReader::~MappedRecordsReader() {
  if (header != nullptr) {
    munmap(const_cast<unsigned char *>(header), mapped::kHeaderSize); // NOLINT
  }
  if (window != nullptr) {
    munmap(const_cast<unsigned char *>(window), windowSize); // NOLINT
  }
  if (fd >= 0) {
    close(fd);
  }
}

void MappedRecordsReader::refresh() {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return;
  }
  fileSize = static_cast<std::size_t>(status.st_size);
  if (header == nullptr && fileSize >= mapped::kHeaderSize) {
    void *const view =
        mmap(nullptr, mapped::kHeaderSize, PROT_READ, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) {
      header = static_cast<const unsigned char *>(view);
    }
  }
}

bool MappedRecordsReader::reach(std::size_t size) {
  if (window != nullptr && offset >= windowStart &&
      offset + size <= windowStart + windowSize) {
    return true;
  }
  // mmap needs a page-aligned offset, so the start is rounded down to a whole window and the
  // length up. For 24 bytes at 1048568, start is 0 and the length becomes 2097152, so a slot that
  // crosses a boundary is still mapped in one piece.
  const std::size_t start = offset / kWindow * kWindow;
  const std::size_t length =
      (offset + size - start + kWindow - 1) / kWindow * kWindow;
  void *const view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd,
                          static_cast<off_t>(start));
  if (view == MAP_FAILED) {
    return false;
  }
  if (window != nullptr) {
    munmap(const_cast<unsigned char *>(window), windowSize); // NOLINT
  }
  window = static_cast<const unsigned char *>(view);
  windowStart = start;
  windowSize = length;
  return true;
}

std::string_view MappedRecordsReader::next(bool ended) {
  if (fd < 0) {
    return {};
  }
  if (header == nullptr || offset + 8 > fileSize) {
    refresh();
  }
  if (header == nullptr) {
    return {};
  }
  std::uint64_t reserved = wordAt(header + mapped::kEndOffset); // NOLINT
  // Writers may have grown the file since its size was last read, so it is read again before the
  // end is limited to it.
  if (reserved > fileSize) {
    refresh();
    reserved = wordAt(header + mapped::kEndOffset); // NOLINT
  }
  // Slots lie below the end reserved and inside the file: a slot
  // reserved where the file could not grow holds nothing.
  const std::size_t end =
      reserved < fileSize ? static_cast<std::size_t>(reserved) : fileSize;
  while (offset + 8 <= end && reach(8)) {
    const std::uint64_t word =
        wordAt(window + (offset - windowStart)); // NOLINT
    if (mapped::isCommitted(word)) {
      const std::size_t size = mapped::textSizeOf(word);
      // The offset stays put here, so a later call tries the same slot again.
      if (offset + mapped::slotSize(size) > end ||
          !reach(mapped::slotSize(size))) {
        return {};
      }
      // Worked out only after reach(), which may have replaced the window. The text returned
      // points into that window, so it must be used before the next call, which may unmap it.
      const unsigned char *const slot =
          window + (offset - windowStart); // NOLINT
      offset += mapped::slotSize(size);
      return {reinterpret_cast<const char *>(slot + 8), size}; // NOLINT
    }
    if (!ended) {
      return {}; // its writer may be making it still
    }
    // Slots start at multiples of 8, so an uncommitted 24-byte slot at 64 is passed in steps to
    // 72, 80 and 88.
    offset += 8; // passed over, up to the next committed slot's word
  }
  return {};
}

bool convertMappedRecords(const std::string &path) {
  MappedRecordsReader reader(path);
  if (!reader.opened()) {
    return false;
  }
  const std::string part = path + ".part";
  // The x makes the open fail if the part file already exists.
  std::FILE *const out = std::fopen(part.c_str(), "wbx");
  if (out == nullptr) {
    return false;
  }
  bool written = true;
  for (std::string_view text = reader.next(true); !text.empty();
       text = reader.next(true)) {
    written =
        written && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  // fclose comes first so that it runs even after a failed write; it also reports errors in
  // flushing the last buffered bytes.
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(part.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(part.c_str());
    errno = error;
    return false;
  }
  return true;
}

} // namespace traced_string::records
