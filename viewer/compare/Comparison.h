// Two runs side by side: the chart rows of two runs aligned statement by
// statement, so that a view can show what a change of code or of build did
// to the Strings. The statements of the two runs are matched through a
// diff of their source files when the files differ; within a statement,
// the events are matched by their kind and the characters they show.
#ifndef TRACED_STRING_VIEWER_COMPARISON_H
#define TRACED_STRING_VIEWER_COMPARISON_H

#include "compare/Alignment.h"
#include "compare/RunRows.h"
#include "model/Model.h"
#include "statements/SourceFiles.h"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace viewer {

/// Which run an aligned row shows: both, the first only, the second only.
using Side = AlignedPair::Side;

/// One row of the comparison: an event of both runs, or of one.
struct CompareRow {
  Side side = Side::both;
  std::size_t first = kNone;  ///< the event in the first run, unless second
  std::size_t second = kNone; ///< the event in the second run, unless first
  /// A destruction of a String that the other run destroys at another
  /// statement.
  bool elsewhere = false;
};

/// The rows of one statement, or of a stretch of the program's own output.
struct CompareBlock {
  Side side = Side::both;
  std::size_t firstStatement = kNone;  ///< into the first run's statements
  std::size_t secondStatement = kNone; ///< into the second run's
  bool output = false;                 ///< lines of the program's own output
  std::vector<CompareRow> rows;
};

struct Comparison {
  std::vector<CompareBlock> blocks;
  /// Both runs name statements, and not one of them is common: the first
  /// run's blocks come first, then the second's.
  bool shareNoStatement = false;
  /// Whether either run names statements at all.
  bool statements = false;
  /// Each member's trace lines in the first and in the second run.
  std::map<Member, std::array<std::size_t, 2>> counts;
  bool outputSame = true;

  /// Whether every row is common to both runs.
  bool same() const;
};

/// Aligns the chart rows of \p first and \p second; \p lines reads the source
/// files that differ between the two.
Comparison compareRuns(const ComparedRun &first, const ComparedRun &second,
                       const SourceLines &lines);

/// Line \p n of \p first's file is line result[n - 1] of the second's, or
/// 0 where it has none: a line the diff of the two files keeps, or one of
/// a stretch of lines changed in place, as many in each file.
std::vector<unsigned> matchLines(const std::vector<std::string> &first,
                                 const std::vector<std::string> &second);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_COMPARISON_H
