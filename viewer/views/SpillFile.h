// Entries of a fixed size kept in a temporary file rather than in memory:
// appended in order, changed in place, and read back in order. The last
// entries appended wait in memory, so that changing them costs no system
// call; the file is unnamed and goes with the program.
#ifndef TRACED_STRING_VIEWER_SPILLFILE_H
#define TRACED_STRING_VIEWER_SPILLFILE_H

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace viewer {

/// A new unnamed file under TMPDIR (or /tmp), open for reading and
/// writing; throws std::runtime_error, saying why, if none can be made.
int openUnnamedFile();
/// Writes or reads \p size bytes at \p offset of \p fd, whole; throws
/// std::runtime_error, saying why, if it cannot.
void writeAt(int fd, const void *bytes, std::size_t size, std::size_t offset);
void readAt(int fd, void *bytes, std::size_t size, std::size_t offset);
/// Closes \p fd.
void closeFile(int fd);

template <typename Entry> class SpillFile {
  static_assert(std::is_trivially_copyable_v<Entry>,
                "entries are kept as their bytes");

public:
  SpillFile() : fd(openUnnamedFile()) { waiting.reserve(kWaiting); }
  ~SpillFile() { closeFile(fd); }
  SpillFile(const SpillFile &) = delete;
  SpillFile &operator=(const SpillFile &) = delete;

  /// How many entries there are.
  std::size_t size() const { return written + waiting.size(); }
  /// Appends \p entry; its index.
  std::size_t append(const Entry &entry) {
    if (waiting.size() == kWaiting) {
      flush();
    }
    waiting.push_back(entry);
    return size() - 1;
  }
  /// Entry \p i.
  Entry get(std::size_t i) const {
    if (i >= written) {
      return waiting[i - written];
    }
    Entry entry;
    readAt(fd, &entry, sizeof entry, i * sizeof entry);
    return entry;
  }
  /// Replaces entry \p i with \p entry.
  void put(std::size_t i, const Entry &entry) {
    if (i >= written) {
      waiting[i - written] = entry;
    } else {
      writeAt(fd, &entry, sizeof entry, i * sizeof entry);
    }
  }
  /// Calls \p each with every entry, in order.
  template <typename Each> void forEach(Each each) {
    flush();
    std::vector<Entry> read(kWaiting);
    for (std::size_t first = 0; first < written; first += kWaiting) {
      const std::size_t count = std::min(kWaiting, written - first);
      readAt(fd, read.data(), count * sizeof(Entry), first * sizeof(Entry));
      for (std::size_t k = 0; k < count; ++k) {
        each(read[k]);
      }
    }
  }

private:
  /// How many entries wait in memory at most.
  static constexpr std::size_t kWaiting = 4096;

  void flush() {
    writeAt(fd, waiting.data(), waiting.size() * sizeof(Entry),
            written * sizeof(Entry));
    written += waiting.size();
    waiting.clear();
  }

  int fd;
  std::size_t written = 0; ///< entries in the file
  std::vector<Entry> waiting;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SPILLFILE_H
