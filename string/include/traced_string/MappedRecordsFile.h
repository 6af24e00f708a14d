// The reader's side of a records file written through a shared mapping:
// making one, reading its records as they are committed, and turning it
// into the plain JSON Lines file the format describes. Used by the viewer,
// which owns such a file while it runs a program, and by the tests.
#ifndef TRACED_STRING_MAPPEDRECORDSFILE_H
#define TRACED_STRING_MAPPEDRECORDSFILE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace traced_string::records {

/// Whether \p start, the first bytes of a file, are those of a records
/// file written through a shared mapping (its header's mark).
bool beginsMappedRecords(std::string_view start);

/// How many of a file's first bytes beginsMappedRecords() needs.
constexpr std::size_t kMappedMarkSize = 8;

/// Makes \p path a records file that programs write through a shared
/// mapping: the header alone, with mode 0600. False, with errno set, if it
/// cannot be made, or exists already.
bool createMappedRecords(const std::string &path);

/// Reads the slots of a mapped records file in the order they were
/// reserved, as they are committed. Only the header and a window around
/// the slot being read are mapped, so that what has been read is let go:
/// the reader's resident memory stays the same whatever the file's length.
class MappedRecordsReader {
public:
  /// Reads the file at \p path; opened() says whether it could be opened.
  explicit MappedRecordsReader(const std::string &path);
  ~MappedRecordsReader();
  MappedRecordsReader(const MappedRecordsReader &) = delete;
  MappedRecordsReader &operator=(const MappedRecordsReader &) = delete;

  [[nodiscard]] bool opened() const { return fd >= 0; }

  /// The text of the next committed slot: one or more whole lines, valid
  /// until the next call. Empty when the next slot is not committed yet.
  /// Once every writer has ended (\p ended), a slot never committed (its
  /// writer died making it) is passed over, and empty means the end.
  std::string_view next(bool ended);

private:
  /// Learns the file's size, and maps its header once it has one.
  void refresh();
  /// Maps the part of the file that holds the \p size bytes at `offset`,
  /// in place of the part mapped before. False if it cannot be mapped.
  bool reach(std::size_t size);

  int fd = -1;
  const unsigned char *header = nullptr;
  std::size_t fileSize = 0;
  const unsigned char *window = nullptr;
  std::size_t windowStart = 0;
  std::size_t windowSize = 0;
  std::size_t offset;
};

/// Rewrites the mapped records file at \p path, whose writers have all
/// ended, as plain JSON Lines: its committed records in order, nothing of
/// a record its writer died making, no padding. False, with errno set, if
/// it cannot, and the file is left as it was.
bool convertMappedRecords(const std::string &path);

} // namespace traced_string::records

#endif // TRACED_STRING_MAPPEDRECORDSFILE_H
