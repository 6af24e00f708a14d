#include "records/MappedRecords.h"

#include "records/CutShort.h"
#include "records/MappedLayout.h"
#include "records/RecordingSection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace traced_string::records {

#if defined(_WIN32)

MappedRecords::~MappedRecords() = default;
bool MappedRecords::map(int, const FileIdentity &) {
  errno = ENOSYS;
  return false;
}
bool MappedRecords::append(std::string_view) { return false; }
bool MappedRecords::cover(std::uint64_t) { return false; }
bool MappedRecords::mapHeader() { return false; }
bool MappedRecords::mapWindow(std::uint64_t, std::size_t) { return false; }

#else

namespace {

/// How much the file grows at a time: a few thousand records.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20U;

/// Why records stop at a header whose `end` no file could reach.
constexpr std::string_view kCorruptEnd =
    "the mapped header's end lies past the file";

} // namespace

MappedRecords::~MappedRecords() {
  if (base != nullptr) {
    munmap(base, mapped::kHeaderSize);
  }
  if (window != nullptr) {
    munmap(window, windowSize);
  }
}

bool MappedRecords::map(int descriptor, const FileIdentity &identity) {
  fd = descriptor;
  file = identity;
  return cover(mapped::kHeaderSize) && mapHeader();
}

bool MappedRecords::append(std::string_view text) {
  const std::size_t size = mapped::slotSize(text.size());
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  auto *const end = reinterpret_cast<std::uint64_t *>( // NOLINT
      base + mapped::kEndOffset);
  const std::uint64_t offset = __atomic_fetch_add(end, size, __ATOMIC_RELAXED);
  const bool wraps = offset > std::numeric_limits<std::uint64_t>::max() - size;
  if (wraps || offset + size > mapped) {
    // Past what is mapped: the file must grow, unless `end` was written
    // by something else than a writer, so far that it would wrap.
    if (wraps || offset < mapped::kHeaderSize) {
      failure = kCorruptEnd;
      return false;
    }
    if (!cover(offset + size)) {
      return false;
    }
  }
  if (!inWindow(offset, size) && !mapWindow(offset, size)) {
    return false;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  unsigned char *const slot = window + (offset - windowStart);
  std::memcpy(slot + 8, text.data(), text.size());          // NOLINT
  __atomic_store_n(reinterpret_cast<std::uint64_t *>(slot), // NOLINT
                   mapped::kCommitted | text.size(), __ATOMIC_RELEASE);
  if (foundCutShort()) {
    failure = kCutShort; // this record went into memory of no file
    return false;
  }
  return true;
}

bool MappedRecords::cover(std::uint64_t end) {
  // A SIGXFSZ raised by growing the file past the size limit waits, and is
  // taken away.
  const SignalsHeld held;
  if (!stillNames(fd, file)) {
    failure = kDescriptorTaken;
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return false;
  }
  auto size = static_cast<std::uint64_t>(status.st_size);
  if (end > size + kMostReservedAhead) {
    failure = kCorruptEnd;
    return false;
  }
  if (size < end) {
    // posix_fallocate never shrinks the file, so processes growing it at
    // once never take back what another has reserved.
    const std::uint64_t wanted = (end + kChunk - 1) / kChunk * kChunk;
    const int error = posix_fallocate(fd, 0, static_cast<off_t>(wanted));
    if (error != 0) {
      if (error == EFBIG) {
        takeFileSizeSignal();
      }
      errno = error;
      return false;
    }
    size = wanted;
  }
  mapped = static_cast<std::size_t>(size);
  return true;
}

bool MappedRecords::mapHeader() {
  void *const view = mmap(nullptr, mapped::kHeaderSize, PROT_READ | PROT_WRITE,
                          MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    return false;
  }
  base = static_cast<unsigned char *>(view);
  watchForCutShort(CutShortView::header, base, mapped::kHeaderSize);
  return true;
}

bool MappedRecords::mapWindow(std::uint64_t offset, std::size_t size) {
  if (!stillNames(fd, file)) {
    failure = kDescriptorTaken;
    return false;
  }
  const std::uint64_t start = offset / kChunk * kChunk;
  const auto length = static_cast<std::size_t>(
      (offset + size - start + kChunk - 1) / kChunk * kChunk);
  void *const view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED,
                          fd, static_cast<off_t>(start));
  if (view == MAP_FAILED) {
    return false;
  }
  // The new view is in use before the old one goes: a record left here by
  // a handler's jump leaves an unused view, never a view unmapped in use.
  unsigned char *const old = window;
  const std::size_t oldSize = windowSize;
  window = static_cast<unsigned char *>(view);
  windowStart = start;
  windowSize = length;
  watchForCutShort(CutShortView::window, window, windowSize);
  if (old != nullptr) {
    munmap(old, oldSize);
  }
  return true;
}

#endif

} // namespace traced_string::records
