// The lifetimes of a run's Strings as one self-contained web page: an inline
// SVG chart with a lifeline per String, a marker for each event and arrows
// from each copy's source to its target, with CSS and a small script inline.
// Nothing is loaded from anywhere else; the page works offline and prints.
#ifndef TRACED_STRING_VIEWER_HTMLCHART_H
#define TRACED_STRING_VIEWER_HTMLCHART_H

#include "Lifetimes.h"
#include "Run.h"

#include <ostream>
#include <string>

namespace viewer {

/// Writes the page. \p title names the run (the program's command line);
/// \p ending says how it ended, or is empty for a saved run.
void writeHtmlChart(std::ostream &out, const Run &run,
                    const Lifetimes &lifetimes, const std::string &title,
                    const std::string &ending);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_HTMLCHART_H
