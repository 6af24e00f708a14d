/*
 * Turns an event's two roles, its own String's and the other's, into lifeline marks and arrows.
 * marksOf() asks markFor() for each String; arrowsOf() picks the arrow from the same roles, and
 * for operator+ also needs to know whether the next chart row builds the working String, which its
 * row overload looks up first. Events the charts do not draw give neither. The classOf() functions
 * turn the results into names.
 */
#include "narration/Marks.h"

#include <optional>

namespace viewer {

namespace {

/// The mark a String with \p role gets, in a call whose other String has
/// \p otherRole; none for reads.
std::optional<Mark> markFor(Role role, Role otherRole) {
  switch (role) {
  case Role::built:
    // A String built from another is a copy, however it is called.
    return otherRole == Role::copiedFrom  ? Mark::copied
           : otherRole == Role::movedFrom ? Mark::moved
                                          : Mark::built;
  case Role::copiedFrom:
    return Mark::source;
  case Role::movedFrom:
    return Mark::movedFrom;
  case Role::assignedTo:
    return Mark::assigned;
  case Role::operand:
    return Mark::operand;
  case Role::destroyed:
    return Mark::destroyed;
  case Role::read:
  case Role::none:
    break;
  }
  return std::nullopt;
}

} // namespace

std::string_view classOf(Mark mark) {
  switch (mark) {
  case Mark::built:
    return "built";
  case Mark::copied:
    return "copied";
  case Mark::source:
    return "source";
  case Mark::assigned:
    return "assigned";
  case Mark::operand:
    return "operand";
  case Mark::destroyed:
    return "destroyed";
  case Mark::moved:
    return "moved";
  case Mark::movedFrom:
    return "moved-from";
  }
  return {};
}

std::string_view classOf(ArrowKind kind) {
  switch (kind) {
  case ArrowKind::copy:
    return "copy";
  case ArrowKind::assignment:
    return "assignment";
  case ArrowKind::concatenation:
    return "concatenation";
  case ArrowKind::move:
    return "move";
  }
  return {};
}

std::vector<MarkOn> marksOf(const Model &model, const Event &event) {
  std::vector<MarkOn> marks;
  if (!model.charted(event)) {
    return marks;
  }
  // An event on one String alone, such as an assignment to itself, gets just its own mark.
  if (event.other != 0 && event.other != event.self) {
    // Only a built String's mark depends on the second argument, so the other's role is passed
    // twice; copiedFrom gives source here and turns built into copied below.
    if (const auto mark = markFor(event.otherRole(), event.otherRole())) {
      marks.push_back({Who::other, *mark});
    }
  }
  if (const auto mark = markFor(event.selfRole(), event.otherRole())) {
    marks.push_back({Who::self, *mark});
  }
  return marks;
}

std::vector<Arrow> arrowsOf(const Model &model, std::size_t row) {
  // The last row has no next one, so the bound is tested before chartEvents is read; row itself
  // must be in range.
  const bool nextBuildsWorking =
      row + 1 < model.chartEvents.size() &&
      buildsWorkingString(model, model.events[model.chartEvents[row + 1]]);
  return arrowsOf(model, model.events[model.chartEvents[row]],
                  nextBuildsWorking);
}

// Looks at this event alone; arrowsOf() pairs it with the operands of the row before.
bool buildsWorkingString(const Model &model, const Event &event) {
  return model.charted(event) && event.member == Member::length_constructor;
}

std::vector<Arrow> arrowsOf(const Model &model, const Event &event,
                            bool nextBuildsWorking) {
  std::vector<Arrow> arrows;
  if (!model.charted(event) || event.other == 0 || event.other == event.self) {
    return arrows;
  }
  if (event.otherRole() == Role::operand) {
    // The operands go into the working String that the next row builds.
    if (nextBuildsWorking) {
      arrows.push_back({Who::self, Who::next, ArrowKind::concatenation, false});
      arrows.push_back(
          {Who::other, Who::next, ArrowKind::concatenation, false});
    }
    return arrows;
  }
  // A move is tested first, so a move assignment draws a move arrow rather than an assignment.
  const ArrowKind kind = event.otherRole() == Role::movedFrom ? ArrowKind::move
                         : event.selfRole() == Role::assignedTo
                             ? ArrowKind::assignment
                             : ArrowKind::copy;
  arrows.push_back({Who::other, Who::self, kind, event.avoidable});
  return arrows;
}

} // namespace viewer
