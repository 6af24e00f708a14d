// A run as the viewer shows it: the program's output split into its own text
// and trace lines, each trace line matched with its run record, and the
// life of each String from its construction to its destruction.
#ifndef TRACED_STRING_VIEWER_RUN_H
#define TRACED_STRING_VIEWER_RUN_H

#include "Members.h"
#include "Records.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// One line of the view: a trace line, or a line (or part of a line) of the
/// program's own output.
struct Row {
  enum class Kind { trace, output };
  Kind kind = Kind::output;
  std::size_t line = 0; ///< its number in the view, from 1

  // A trace line:
  Member member = Member::constructor;
  std::optional<std::size_t> record; ///< index into Run::records
  bool printed = true; ///< false: only the record says it was written

  // The program's own output, without its line feed:
  std::string text;
  bool cutBefore = false; ///< continues a line that trace lines cut
  bool cutAfter = false;  ///< the rest of the line comes after trace lines
};

/// One String, from the records.
struct Life {
  unsigned long long number = 0;
  std::size_t builtRecord = 0; ///< its constructor's, index into Run::records
  std::string location; ///< "file:line" of the call that built it, if known
};

struct Run {
  std::vector<Record> records;
  std::vector<Row> rows;
  std::map<unsigned long long, Life> strings;
  std::size_t otherProcesses = 0;
  std::vector<std::string> problems;

  const Record *recordOf(const Row &row) const {
    return row.record ? &records[*row.record] : nullptr;
  }
  std::size_t traceLines() const;
  std::size_t notPrinted() const;
};

/// Builds the view of a run from the program's standard output and the
/// records it left. Trace lines are recognised by their bytes, wherever
/// they start; a record whose line is not in the output was not printed.
Run buildRun(std::string_view output, Records records);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RUN_H
