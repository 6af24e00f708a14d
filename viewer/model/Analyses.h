// The facts about a run that need more than one event: which subscripts
// fold into the chart row before them, the life of every String and its
// column, and the copies a move could have avoided. They are found as the
// events come, one at a time (RunAnalysis), so that the page, which takes
// each event as it comes, and the model the builder keeps learn them from
// the same code.
#ifndef TRACED_STRING_VIEWER_ANALYSES_H
#define TRACED_STRING_VIEWER_ANALYSES_H

#include "model/Model.h"

#include <cstddef>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

namespace viewer {

/// Whether \p event, a subscript, folds into \p into, the chart row before
/// it: a trace line of the same process, where a member of String called
/// the subscript, or the program's own code called it and \p into is a
/// subscript of the same String that its own code called too. The
/// program's own output never takes a subscript's count.
bool foldsInto(const Event &event, const Event &into);

/// Counts \p event in \p into's folded subscripts.
void fold(const Event &event, Event &into);

/// Finds, as a run's events come one at a time, its chart rows, the lives
/// of its Strings with their columns, and the copies a move could have
/// avoided, and tells them as they are found. Holds only the Strings alive
/// and the copies not yet judged, however long the run.
class RunAnalysis {
public:
  /// Told as it is found: a String's life when it begins (with the event
  /// that built it, an empty one where that line was not told apart), when it
  /// ends (destroyed, at its line or at a line not told apart, or the run
  /// over), and a copy or assignment (its index and event) that a move could
  /// have avoided: its source was built in the same statement and destroyed
  /// right after, unused.
  struct Listeners {
    std::function<void(const StringLife &, const Event &)> built;
    std::function<void(const StringLife &)> ended;
    std::function<void(std::size_t, const Event &)> avoidable;
  };

  explicit RunAnalysis(Listeners listeners) : told(std::move(listeners)) {}

  /// Adds the run's event \p index, the one after the last added; true
  /// where it folds into the last row (row() counts it in).
  bool add(const Model &model, const Event &event, std::size_t index);
  /// The run has ended at event \p lastIndex: the Strings still alive were
  /// never destroyed.
  void finish(std::size_t lastIndex);

  /// The last chart row's event, its folded subscripts counted; its index.
  const Event &row() const { return rowEvent; }
  std::size_t rowIndex() const { return rowAt; }
  /// The chart rows so far.
  std::size_t rows() const { return rowCount; }
  /// The most Strings alive at once.
  std::size_t columns() const { return columnCount; }
  /// Whether a String was never destroyed, once finished.
  bool openEnded() const { return leftOpen; }

private:
  struct Alive {
    StringLife life;
    std::size_t builtStatement = kNone;
    Member builtBy = Member::constructor;
  };
  /// A copy or assignment from a String built in the same statement, not
  /// yet judged.
  struct Candidate {
    std::size_t index = 0;
    Event event;
  };

  using Living = std::unordered_map<unsigned long long, Alive>;

  void traceLife(const Model &model, const Event &event, std::size_t index);
  /// Begins \p life, built at statement \p statement by \p event, a call
  /// of \p builtBy, in the lowest column free.
  void begin(StringLife life, std::size_t statement, Member builtBy,
             const Event &event);
  /// Begins, at the last row's event and chart row \p row, the lives of
  /// the Strings the event being added settled as built at a line not
  /// told apart (Model::builtUntold).
  void beginUntold(const Model &model, std::size_t row);
  /// Ends the life \p found of a String destroyed, at event \p index and
  /// chart row \p row.
  void destroy(Living::iterator found, std::size_t index, std::size_t row);
  void judgeCopies(const Model &model, const Event &event, bool folded);
  void watchCopy(const Model &model, const Event &event, std::size_t index);
  /// Ends, at the last row, the lives of the Strings the event being added
  /// settled as destroyed at a line not told apart
  /// (Model::destroyedUntold).
  void endUntold(const Model &model);

  Listeners told;
  Event rowEvent;
  std::size_t rowAt = 0;
  std::size_t rowCount = 0;
  std::size_t columnCount = 0;
  bool leftOpen = false;
  std::set<std::size_t> freeColumns;
  Living living; ///< by number
  std::unordered_map<unsigned long long, std::vector<Candidate>> candidates;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ANALYSES_H
