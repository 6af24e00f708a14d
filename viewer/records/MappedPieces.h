// The records of a program the viewer runs, read from a file that the
// viewer makes with the mapped header, so that the program writes its
// records through a shared mapping, with no system call per record. Read
// a slot at a time as the program commits them, like FilePieces.
#ifndef TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H
#define TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H

#include <traced_string/MappedRecordsFile.h>

#include <optional>
#include <string>
#include <string_view>

namespace viewer {

class MappedPieces {
public:
  /// Makes \p path, which must not exist, a records file written through
  /// the mapping; error() says whether it could.
  explicit MappedPieces(std::string path);

  /// The next committed slot's lines; empty when none is committed yet,
  /// or, once ended() was called, at the end.
  std::string_view next();
  /// Says that every process writing to the file has ended: a slot that a
  /// process killed while writing it never committed is passed over.
  void ended() { allEnded = true; }
  /// The errno of a failure to make or open the file, or 0.
  int error() const { return failure; }
  const std::string &name() const { return path; }

private:
  std::string path;
  int failure = 0;
  std::optional<traced_string::records::MappedRecordsReader> reader;
  bool allEnded = false;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RECORDS_MAPPEDPIECES_H
