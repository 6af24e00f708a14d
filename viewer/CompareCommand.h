// traced-string-view --compare: two runs, live or saved, side by side.
#ifndef TRACED_STRING_VIEWER_COMPARECOMMAND_H
#define TRACED_STRING_VIEWER_COMPARECOMMAND_H

#include "Options.h"

namespace viewer {

/// Runs (or reads) the two runs that \p options name, one after the other,
/// and shows them side by side; the viewer's exit status: 0 once both are
/// shown, whatever their own, or as for one run when one cannot be read.
int compareCommand(const Options &options);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_COMPARECOMMAND_H
