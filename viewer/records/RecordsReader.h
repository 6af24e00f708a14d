// Reads a records file given a piece at a time, as a running program
// appends to it or as a saved file is read: splits it into lines, parses
// each, and hands on the records, the module lines and the reasons a line
// is left out, in the file's order, each with its process's key for a pid.
#ifndef TRACED_STRING_VIEWER_RECORDSREADER_H
#define TRACED_STRING_VIEWER_RECORDSREADER_H

#include "records/ProcessKeys.h"
#include "records/Records.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace viewer {

class RecordsReader {
public:
  /// What the reader hands on.
  struct Handlers {
    std::function<void(Record &&)> record;
    std::function<void(ModuleLine)> module;
    /// A line left out, and why: "records line 7 is left out: ...".
    std::function<void(std::string)> problem;
  };

  explicit RecordsReader(Handlers handlers);

  /// Adds a piece of the file: its whole lines are read, the rest is kept
  /// for the next piece. A line is kept only up to kMaxRecordLine bytes: a
  /// longer one is refused without being held.
  void add(std::string_view text);
  /// The file has ended: a last line without its line feed is read too.
  void finish();

private:
  /// Reads \p line, which has ended, and starts the next; \p readableAfter
  /// bytes follow it in memory (see parseRecordLine).
  void endLine(std::string_view line, std::size_t readableAfter = 0);

  Handlers handlers;
  ProcessKeys processes;
  std::string pending; ///< the start of a line
  bool tooLong = false;
  std::size_t lines = 0; ///< lines read so far
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RECORDSREADER_H
