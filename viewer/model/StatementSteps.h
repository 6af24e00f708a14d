// The run statement by statement, as a learner predicts it: each stretch
// of trace lines that one statement of the program's own code caused, and
// how many Strings it built, copied, assigned and destroyed.
#ifndef TRACED_STRING_VIEWER_STATEMENT_STEPS_H
#define TRACED_STRING_VIEWER_STATEMENT_STEPS_H

#include "model/Model.h"

#include <array>
#include <cstddef>
#include <vector>

namespace viewer {

/// What a statement does to Strings, in the order a learner is asked.
enum class StepCount : unsigned char { built, copied, assigned, destroyed };
constexpr std::size_t kStepCounts = 4;

/// A stretch of the run's lines, from the first trace line a statement
/// caused to the last before a trace line of another statement; lines of
/// the program's own output inside it belong to it.
struct StatementStep {
  std::size_t statement = kNone; ///< index into Model::statements
  std::size_t first = 0;         ///< its first line, counted from 0
  std::size_t last = 0;          ///< its last trace line
  /// Indexed by StepCount: Strings built (a copy is counted as copied,
  /// not built), copied, assigned to and destroyed.
  std::array<std::size_t, kStepCounts> counts{};
};

/// Gathers the steps as the run's events come, each event once, in order.
/// Trace lines without a statement start no step and end the one before;
/// statements at one place, reached the same way, are one step, whatever
/// the library did for each.
class StatementSteps {
public:
  void add(const Model &model, const Event &event);
  const std::vector<StatementStep> &steps() const { return all; }

private:
  std::vector<StatementStep> all;
  std::size_t lines = 0; ///< the events added so far
  bool open = false;     ///< whether the last step takes further lines
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_STATEMENT_STEPS_H
