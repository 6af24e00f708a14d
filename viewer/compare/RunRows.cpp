/*
 * Holds back one row so that the subscripts after it can fold in, and tallies the rows it is given
 * into stretches, member counts and output text.
 */
#include "compare/RunRows.h"

#include "model/Analyses.h"

namespace viewer {

void RunRows::add(const Event &row) {
  if (row.isTrace()) {
    ++members[row.member];
    members[Member::subscript] += row.subscripts;
    members[Member::const_subscript] += row.constSubscripts;
  } else {
    ownOutput += row.text;
    // A cut line goes on in a later output row, which brings the line feed.
    if (!row.cutAfter) {
      ownOutput += '\n';
    }
  }
  // Each line of the program's own output is a stretch of its own.
  const std::size_t statement = row.isTrace() ? row.statement : kNone;
  if (stretchesSeen.empty() || !row.isTrace() || stretchesSeen.back().output ||
      stretchesSeen.back().statement != statement) {
    stretchesSeen.push_back({statement, !row.isTrace(), rows, 0});
  }
  ++stretchesSeen.back().count;
  ++rows;
}

void RowFolder::add(const Event &event) {
  if (row && foldsInto(event, *row)) {
    fold(event, *row);
    return;
  }
  if (row) {
    take(*row);
  }
  row = event;
}

void RowFolder::finish() {
  if (row) {
    take(*row);
    // Emptied so that a second finish gives no row twice.
    row.reset();
  }
}

} // namespace viewer
