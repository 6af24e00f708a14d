// The records of a program the viewer runs, read from a file that the
// viewer makes with the mapped header, so that the program writes its
// records through a shared mapping, with no system call per record. Read
// a slot at a time as the program commits them, like FilePieces.
#ifndef TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H
#define TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H

#include <traced_string/MappedRecordsFile.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

class MappedPieces {
public:
  /// Makes \p path, which must not exist, a records file written through
  /// the mapping; error() says whether it could.
  explicit MappedPieces(std::string path);
  /// Reads \p path, a records file written through the mapping whose
  /// writers have all ended (a saved run's).
  struct Written {};
  MappedPieces(std::string path, Written);
  /// Whether the file at \p path begins with the mapped header.
  static bool isMapped(const std::string &path);
  ~MappedPieces();
  MappedPieces(const MappedPieces &) = delete;
  MappedPieces &operator=(const MappedPieces &) = delete;

  /// The next committed slot's lines, valid until the next call; empty
  /// when none is committed yet, or, once ended() was called, at the end,
  /// or once the file was cut short (cutShort()).
  std::string_view next();
  /// Says that every process writing to the file has ended: a slot that a
  /// process killed while writing it never committed is passed over.
  void ended() { allEnded = true; }
  /// The errno of a failure to make or open the file, or 0.
  int error() const { return failure; }
  /// Whether another process cut the file short while it was read.
  bool cutShort() const { return cut; }
  const std::string &name() const { return path; }

private:
  /// Reads the file once it is there.
  void open();

  std::string path;
  int failure = 0;
  std::optional<traced_string::records::MappedRecordsReader> reader;
  bool allEnded = false;
  bool cut = false;
  std::string piece;
  bool guarded = false; ///< SIGBUS is caught, and previous is its old action
  struct sigaction previous {};
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H
