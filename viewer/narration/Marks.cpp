#include "narration/Marks.h"

#include <optional>

namespace viewer {

namespace {

/// The mark a String with \p role gets; none for reads.
std::optional<Mark> markFor(Role role, bool copy) {
  switch (role) {
  case Role::built:
    return copy ? Mark::copied : Mark::built;
  case Role::copiedFrom:
    return Mark::source;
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
  }
  return {};
}

std::vector<MarkOn> marksOf(const Model &model, const Event &event) {
  std::vector<MarkOn> marks;
  if (!model.charted(event)) {
    return marks;
  }
  // A String built from another is a copy, however it is called.
  const bool copy = event.otherRole() == Role::copiedFrom;
  if (event.other != 0 && event.other != event.self) {
    if (const auto mark = markFor(event.otherRole(), copy)) {
      marks.push_back({Who::other, *mark});
    }
  }
  if (const auto mark = markFor(event.selfRole(), copy)) {
    marks.push_back({Who::self, *mark});
  }
  return marks;
}

std::vector<Arrow> arrowsOf(const Model &model, std::size_t row) {
  const bool nextBuildsWorking =
      row + 1 < model.chartEvents.size() &&
      buildsWorkingString(model, model.events[model.chartEvents[row + 1]]);
  return arrowsOf(model, model.events[model.chartEvents[row]],
                  nextBuildsWorking);
}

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
  arrows.push_back({Who::other, Who::self,
                    event.selfRole() == Role::assignedTo ? ArrowKind::assignment
                                                         : ArrowKind::copy,
                    event.avoidable});
  return arrows;
}

} // namespace viewer
