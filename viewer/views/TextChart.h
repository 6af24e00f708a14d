// The lifetimes of a run's Strings drawn in the terminal, in plain ASCII:
// a column per String, time running down the page, a row per event with
// the subscript calls folded in.
#ifndef TRACED_STRING_VIEWER_TEXTCHART_H
#define TRACED_STRING_VIEWER_TEXTCHART_H

#include "model/Model.h"

#include <ostream>
#include <string>

namespace viewer {

/// What the chart needs a model to keep: its rows (a model that kept
/// every event serves too).
constexpr Keep kTextChartNeeds = Keep::chartRows;

/// Draws the chart of \p model, which kept kTextChartNeeds or more.
/// \p ending says how the program ended
/// ("killed by signal 6 (Aborted)"), for Strings never destroyed; empty for
/// a saved run.
void printTextChart(std::ostream &out, const Model &model,
                    const std::string &ending);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TEXTCHART_H
