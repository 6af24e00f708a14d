// One run as the comparison takes it: its chart rows, one at a time, in
// order. What it needs of all of them at once is small and kept here (the
// stretches of rows of one statement, each member's count, the program's
// own output); the rows' events themselves are read back as the
// comparison and its views ask for them (RowEvents), so that two long runs
// need not be held whole.
#ifndef TRACED_STRING_VIEWER_RUNROWS_H
#define TRACED_STRING_VIEWER_RUNROWS_H

#include "model/Model.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

/// The events of a run's chart rows, by their index from 0.
class RowEvents {
public:
  RowEvents() = default;
  virtual ~RowEvents() = default;
  RowEvents(const RowEvents &) = delete;
  RowEvents &operator=(const RowEvents &) = delete;

  /// The event of row \p i; the reference stays valid while no other row
  /// of these events is asked for.
  virtual const Event &operator[](std::size_t i) = 0;
};

/// A stretch of consecutive rows under one statement, or one line of the
/// program's own output.
struct RowStretch {
  std::size_t statement = kNone; ///< into Model::statements
  bool output = false;
  std::size_t first = 0; ///< its first row
  std::size_t count = 0;
};

/// What the comparison keeps of a run's rows as they come.
class RunRows {
public:
  /// Takes in the next row.
  void add(const Event &row);

  const std::vector<RowStretch> &stretches() const { return stretchesSeen; }
  /// Each member's trace lines, the folded subscripts counted.
  const std::map<Member, std::size_t> &counts() const { return members; }
  /// The program's own output, whole.
  const std::string &output() const { return ownOutput; }

private:
  std::vector<RowStretch> stretchesSeen;
  std::map<Member, std::size_t> members;
  std::string ownOutput;
  std::size_t rows = 0;
};

/// Gathers a run's chart rows from the events a builder that keeps counts
/// only (Keep::counts) gives its sink: a subscript that folds is counted
/// in the row before it, as the model's chart rows have it.
class RowFolder {
public:
  /// Called with each row once the rows after it can no longer fold in.
  using Take = std::function<void(const Event &)>;
  explicit RowFolder(Take taker) : take(std::move(taker)) {}

  /// Takes in the run's next event.
  void add(const Event &event);
  /// The run is over: gives the last row.
  void finish();

private:
  Take take;
  std::optional<Event> row;
};

/// One of the two runs compared.
struct ComparedRun {
  const Model &model; ///< its statements, processes and counts
  const RunRows &rows;
  RowEvents &events;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RUNROWS_H
