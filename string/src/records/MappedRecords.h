// Writing records through a shared mapping of the records file: a record
// costs memory stores, not a system call, and is in the file the moment it
// is committed, whatever becomes of the process afterwards.
#ifndef TRACED_STRING_RECORDS_MAPPEDRECORDS_H
#define TRACED_STRING_RECORDS_MAPPEDRECORDS_H

#include "records/RecordsFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string::records {

/// A records file that begins with the mapped layout's header, mapped
/// shared with the kernel and with every other process writing to it. Not
/// safe to share between threads: the recorder's lock guards it. A child
/// made by fork() shares the mapping, and goes on reserving slots in it.
class MappedRecords {
public:
  MappedRecords() = default;
  ~MappedRecords();
  MappedRecords(const MappedRecords &) = delete;
  MappedRecords &operator=(const MappedRecords &) = delete;

  /// Maps the file open for reading and writing as \p fd, which begins
  /// with the header and is the file \p identity names. False, with errno
  /// set, if it cannot be mapped.
  bool map(int fd, const FileIdentity &identity);

  /// Whether a file is mapped: records go there, not to appends.
  [[nodiscard]] bool active() const { return base != nullptr; }

  /// Reserves a slot for \p text, copies it there and commits it. The file
  /// grows in chunks, its blocks allocated before they are written, so a
  /// full disk is an error here rather than a fault later. False, with
  /// errno set, if the file cannot grow; or with problem() saying why,
  /// where the system gave no error.
  bool append(std::string_view text);

  /// Why the last append failed, where errno does not say: the header's
  /// `end` lies past what the file could hold, or the descriptor no longer
  /// names the records file. Empty otherwise.
  [[nodiscard]] std::string_view problem() const { return failure; }

  /// How far `end` may lie past the file's size: slots reserved by writers
  /// that have not grown the file yet. Beyond it, the header is corrupt.
  static constexpr std::uint64_t kMostReservedAhead = std::uint64_t{16} << 20U;

private:
  /// Grows the file to at least \p end bytes when it is shorter, with
  /// the thread's signals held back.
  bool cover(std::uint64_t end);

  /// Maps the header, whose `end` every writer adds to.
  bool mapHeader();

  /// Maps the chunks that hold the \p size bytes at \p offset in place of
  /// those mapped before, so that only the part of the file being written
  /// stays mapped, and resident, whatever the run's length.
  bool mapWindow(std::uint64_t offset, std::size_t size);

  /// Whether the window mapped holds the \p size bytes at \p offset.
  [[nodiscard]] bool inWindow(std::uint64_t offset, std::size_t size) const {
    return offset >= windowStart && offset + size <= windowStart + windowSize;
  }

  int fd = -1;
  FileIdentity file;
  std::string_view failure;
  unsigned char *base = nullptr; ///< the header
  std::size_t mapped = 0;        ///< the file's size, as far as it is known
  unsigned char *window = nullptr;
  std::uint64_t windowStart = 0;
  std::size_t windowSize = 0;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_MAPPEDRECORDS_H
