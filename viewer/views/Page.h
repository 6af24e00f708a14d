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

#include <ostream>
#include <string>

namespace viewer {

/// What the page needs a model to keep: every event.
constexpr Keep kPageNeeds = Keep::all;

/// Writes the page of \p model, which kept kPageNeeds. \p title names the run
/// (the program's command line); \p ending says how it ended, or is empty for a
/// saved run.
void writePage(std::ostream &out, const Model &model, const std::string &title,
               const std::string &ending);

/// The page's style sheet and script, built in from viewer/views/page/.
extern const char *const kPageStyle;
extern const char *const kPageScript;

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PAGE_H
