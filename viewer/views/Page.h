// A run as one self-contained web page: the program's own source beside a
// chart with a lifeline per String, a marker for each event and arrows
// from each copy's source to its target; buttons and the arrow keys step
// through the run line by line, showing the statement behind each line and
// the Strings alive at that moment. The page's CSS and script are built
// in; nothing is loaded from anywhere else, so it works offline.
//
// The viewer writes the page's text and the run as data (PageData.h); the
// script draws the chart from the data and steps through it.
//
// Its address is stable: page.html#line=N opens it at line N of the run,
// and the element with id "now" shows that line, its statement and the
// Strings alive with their characters.
#ifndef TRACED_STRING_VIEWER_PAGE_H
#define TRACED_STRING_VIEWER_PAGE_H

#include "model/Model.h"
#include "model/StatementSteps.h"
#include "views/PageData.h"

#include <ostream>
#include <string>

namespace viewer {

/// A run's page, gathered as the run's events come and written once it
/// has ended: its data is kept in temporary files rather than in memory
/// (see PageDataWriter), so a run of any length is written in little memory.
class Page {
public:
  /// A page that opens in predict mode if \p predict (every page has the
  /// switch to it).
  explicit Page(bool predict = false) : predicting(predict) {}
  /// Adds the run's next event, as the model's builder hands it on.
  void add(const Model &model, const Event &event) {
    data.add(model, event);
    steps.add(model, event);
  }
  /// Writes the page, once the run has ended. \p title names the run (the
  /// program's command line); \p ending says how it ended, or is empty for
  /// a saved run.
  void write(std::ostream &out, const Model &model, const std::string &title,
             const std::string &ending);

private:
  PageDataWriter data;
  StatementSteps steps; ///< for predict mode
  bool predicting;
};

/// The page's style sheet and script, built in from viewer/views/page/.
extern const char *const kPageStyle;
extern const char *const kPageScript;

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PAGE_H
