// What each event marks on the lifelines of the Strings it involves, and
// the arrows it draws between them: decided here once, from the roles the
// records' table gives each member, for the text chart and the page alike.
#ifndef TRACED_STRING_VIEWER_NARRATION_MARKS_H
#define TRACED_STRING_VIEWER_NARRATION_MARKS_H

#include "model/Model.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace viewer {

/// The kinds of marker.
enum class Mark {
  built,
  copied,
  source,
  assigned,
  operand,
  destroyed,
  moved,     ///< built by a move
  movedFrom, ///< its buffer taken by a move, left empty
};

/// Every kind, in the order the key lists them.
constexpr Mark kMarks[] = {Mark::built,    Mark::copied,   Mark::source,
                           Mark::assigned, Mark::operand,  Mark::destroyed,
                           Mark::moved,    Mark::movedFrom};

/// Whether only a run with moves has \p mark: the key leaves it out of
/// the others.
constexpr bool isMoveMark(Mark mark) {
  return mark == Mark::moved || mark == Mark::movedFrom;
}

/// Which String of an event a mark or an arrow's end is on.
enum class Who { self, other, next };

/// A mark on one String's lifeline.
struct MarkOn {
  Who who;
  Mark mark;
};

/// What an arrow shows: a copy, an assignment, an operand going into
/// operator+'s working String, or a move (by a constructor or an
/// assignment).
enum class ArrowKind { copy, assignment, concatenation, move };

/// An arrow between two Strings' lifelines.
struct Arrow {
  Who from;
  Who to;
  ArrowKind kind;
  bool avoidable; ///< a move could have taken the source's buffer
};

/// The page's class of \p mark: "built", "copied", ...
std::string_view classOf(Mark mark);

/// The page's class of an arrow of \p kind: "copy", "assignment", ...
std::string_view classOf(ArrowKind kind);

/// The marks \p event puts on lifelines: on the other String first, then
/// on its own; none for reads, or for an event the charts do not draw.
std::vector<MarkOn> marksOf(const Model &model, const Event &event);

/// The arrows of chart row \p row: from a copy's or an assignment's source
/// to its target, and from the operands of operator+ to its working
/// String, built by the next row (Who::next).
std::vector<Arrow> arrowsOf(const Model &model, std::size_t row);

/// Whether \p event, a chart row, builds the working String of the
/// operator+ in the row before it.
bool buildsWorkingString(const Model &model, const Event &event);

/// The arrows of chart row \p event, as above; \p nextBuildsWorking: the
/// chart's next row builds a working String (buildsWorkingString).
std::vector<Arrow> arrowsOf(const Model &model, const Event &event,
                            bool nextBuildsWorking);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_NARRATION_MARKS_H
