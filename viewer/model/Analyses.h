// The facts about a run that need more than one event: which subscripts
// fold into the chart row before them, and the life of every String and
// its column. (The page finds them too, with the copies a move could have
// avoided, as the run comes: see PageDataWriter.)
#ifndef TRACED_STRING_VIEWER_ANALYSES_H
#define TRACED_STRING_VIEWER_ANALYSES_H

#include "model/Model.h"

namespace viewer {

/// Whether \p event, a subscript, folds into \p into, the chart row before
/// it: a trace line of the same process, where a member of String called
/// the subscript, or the program's own code called it and \p into is a
/// subscript of the same String that its own code called too. The
/// program's own output never takes a subscript's count.
bool foldsInto(const Event &event, const Event &into);

/// Counts \p event in \p into's folded subscripts.
void fold(const Event &event, Event &into);

/// Finds the chart rows (folding each subscript that folds) and the lives
/// of the Strings with their columns.
void analyseRun(Model &model);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ANALYSES_H
