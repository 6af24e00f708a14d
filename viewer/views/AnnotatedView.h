// The annotated view of a run: the program's own output as UTF-8, and each
// trace line on a line of its own, in UTF-8, with an English gloss and the
// String it is about, grouped under the statement of the program's own code
// that caused it. No line the view composes is wider than 80 columns; only
// the program's own output may be.
#ifndef TRACED_STRING_VIEWER_ANNOTATEDVIEW_H
#define TRACED_STRING_VIEWER_ANNOTATEDVIEW_H

#include "model/Model.h"
#include "narration/Narration.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace viewer {

/// The widest line the view composes, in terminal columns.
constexpr std::size_t kViewWidth = 80;

struct ViewOptions {
  bool subscripts = true; ///< false: leave out the subscript lines
  bool statements = true; ///< false: leave out the statements
};

/// Draws a model's events one at a time, as they come.
class AnnotatedView {
public:
  AnnotatedView(std::ostream &output, const ViewOptions &shown,
                std::size_t lineWidth = 2)
      : out(output), options(shown), numberWidth(lineWidth) {}

  /// Writes \p event, after its statement if that differs from the one
  /// above, and the way the program's own functions led to it where that
  /// differs from the last one said.
  void write(const Model &model, const Event &event);

private:
  /// What the narration says of a statement, and the line that names it
  /// and shows its source.
  struct StatementSaid {
    StatementNarration said;
    std::string line;
  };
  /// Statement \p index of \p model as the view says it, made once for
  /// each statement: the calls of a loop come back to the same few.
  const StatementSaid &statementSaid(const Model &model, std::size_t index);

  std::ostream &out;
  ViewOptions options;
  std::size_t numberWidth;
  std::size_t lastStatement = kNone;
  /// The last statement whose way through the program's own functions
  /// was said, or that had none to say: a statement reached the same way,
  /// in the same function, says nothing of it again.
  std::size_t lastPath = kNone;
  /// Whether the last trace line shown was a destructor run as an
  /// exception unwinds, which a line above it said.
  bool unwinding = false;
  /// Each statement as said, by its index in Model::statements; its line
  /// is empty until it is first said.
  std::vector<StatementSaid> statementsSaid;
};

/// The line of a trace event, without its statement, at most kViewWidth
/// columns wide.
std::string traceRow(const Model &model, const Event &event,
                     std::size_t numberWidth);

/// Writes one line for each event of \p model.
void printAnnotated(std::ostream &out, const Model &model,
                    const ViewOptions &options);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ANNOTATEDVIEW_H
