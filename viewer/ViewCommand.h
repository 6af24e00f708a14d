// traced-string-view on one run: the program run, or a saved run read, and
// shown as the options ask: the annotated lines, the chart, the page.
#ifndef TRACED_STRING_VIEWER_VIEWCOMMAND_H
#define TRACED_STRING_VIEWER_VIEWCOMMAND_H

#include "Options.h"

namespace viewer {

/// Runs the program that \p options name, or reads the saved run they
/// name, and shows it; the viewer's exit status: the program's own as a
/// shell gives it, or that of the viewer's own failure.
int viewCommand(const Options &options);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_VIEWCOMMAND_H
