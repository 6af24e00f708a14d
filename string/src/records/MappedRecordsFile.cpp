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

/// The word at \p at, as the writer that committed it left it.
std::uint64_t wordAt(const unsigned char *at) {
  return __atomic_load_n(reinterpret_cast<const std::uint64_t *>(at), // NOLINT
                         __ATOMIC_ACQUIRE);
}

} // namespace

bool createMappedRecords(const std::string &path) {
  const int fd = open(path.c_str(), // NOLINT(cppcoreguidelines-pro-type-vararg)
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  unsigned char header[mapped::kHeaderSize] = {};
  std::memcpy(header, mapped::kMagic.data(), mapped::kMagic.size());
  const std::uint64_t end = mapped::kHeaderSize;
  std::memcpy(header + mapped::kEndOffset, &end, sizeof end); // NOLINT
  const bool written =
      write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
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
  if (base != nullptr) {
    munmap(const_cast<unsigned char *>(base), mapped); // NOLINT
  }
  if (fd >= 0) {
    close(fd);
  }
}

void MappedRecordsReader::remap() {
  struct stat status {};
  if (fstat(fd, &status) != 0 ||
      static_cast<std::size_t>(status.st_size) <= mapped) {
    return;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void *const view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    return;
  }
  if (base != nullptr) {
    munmap(const_cast<unsigned char *>(base), mapped); // NOLINT
  }
  base = static_cast<const unsigned char *>(view);
  mapped = size;
}

std::string_view MappedRecordsReader::next(bool ended) {
  if (fd < 0) {
    return {};
  }
  if (offset + 8 > mapped) {
    remap();
  }
  if (mapped < mapped::kHeaderSize) {
    return {};
  }
  std::uint64_t reserved = wordAt(base + mapped::kEndOffset); // NOLINT
  if (reserved > mapped) {
    remap();
    reserved = wordAt(base + mapped::kEndOffset); // NOLINT
  }
  // Slots lie below the end reserved and inside the file: a slot
  // reserved where the file could not grow holds nothing.
  const std::size_t end =
      reserved < mapped ? static_cast<std::size_t>(reserved) : mapped;
  while (offset + 8 <= end) {
    const unsigned char *const slot = base + offset; // NOLINT
    const std::uint64_t word = wordAt(slot);
    if (mapped::isCommitted(word)) {
      const std::size_t size = mapped::textSizeOf(word);
      if (offset + mapped::slotSize(size) > end) {
        return {};
      }
      offset += mapped::slotSize(size);
      return {reinterpret_cast<const char *>(slot + 8), size}; // NOLINT
    }
    if (!ended) {
      return {}; // its writer may be making it still
    }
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
