// Two runs side by side in the terminal, in a unified form: a statement's
// events common to both runs once, unmarked; those of one run only marked
// "-" (the first) or "+" (the second). No line is wider than 80 columns.
#ifndef TRACED_STRING_VIEWER_COMPAREVIEW_H
#define TRACED_STRING_VIEWER_COMPAREVIEW_H

#include "compare/Comparison.h"
#include "model/Model.h"

#include <ostream>
#include <string>

namespace viewer {

/// What the view says of each run in its heading.
struct RunTitle {
  std::string name;   ///< the program, or the saved output's file
  std::string ending; ///< "exit status 0"; empty for a saved run
};

/// Writes \p comparison of \p first and \p second: the two headings, each
/// statement with its rows, and a last line with the differences.
/// \p subscripts false leaves out the subscript lines not folded into
/// another.
void printComparison(std::ostream &out, const ComparedRun &first,
                     const ComparedRun &second, const Comparison &comparison,
                     const RunTitle (&titles)[2], bool subscripts);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_COMPAREVIEW_H
