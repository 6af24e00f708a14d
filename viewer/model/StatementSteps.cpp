#include "model/StatementSteps.h"

#include <optional>

namespace viewer {

namespace {

/// What \p event counts as, if anything.
std::optional<StepCount> countOf(const Event &event) {
  switch (event.selfRole()) {
  case Role::built:
    return event.otherRole() == Role::copiedFrom ? StepCount::copied
                                                 : StepCount::built;
  case Role::assignedTo:
    return StepCount::assigned;
  case Role::destroyed:
    return StepCount::destroyed;
  default:
    return std::nullopt;
  }
}

/// Whether two statements are one line of code reached the same way.
bool samePlace(const Statement &a, const Statement &b) {
  return a.file == b.file && a.line == b.line && a.memberOf == b.memberOf &&
         a.afterMain == b.afterMain && a.callers == b.callers;
}

} // namespace

void StatementSteps::add(const Model &model, const Event &event) {
  const std::size_t line = lines++;
  if (!event.isTrace()) {
    return; // the program's own output: inside a step or between two
  }
  if (event.statement == kNone) {
    open = false;
    return;
  }
  const Statement &statement = model.statements[event.statement];
  if (!open || !samePlace(model.statements[all.back().statement], statement)) {
    StatementStep step;
    step.statement = event.statement;
    step.first = line;
    all.push_back(step);
    open = true;
  }
  StatementStep &step = all.back();
  step.last = line;
  if (const auto count = countOf(event)) {
    ++step.counts[static_cast<std::size_t>(*count)];
  }
}

} // namespace viewer
