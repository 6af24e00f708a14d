// Two runs side by side as a web page: the rows of the comparison in two
// columns, the first run's and the second's, aligned statement by
// statement, each run's own rows highlighted; stepping moves through both
// runs at once. One file, with its style and script, that opens in any
// browser.
#ifndef TRACED_STRING_VIEWER_COMPAREPAGE_H
#define TRACED_STRING_VIEWER_COMPAREPAGE_H

#include "compare/Comparison.h"
#include "model/Model.h"
#include "views/CompareView.h"

#include <ostream>

namespace viewer {

/// Writes the page of \p comparison of \p first and \p second.
void writeComparePage(std::ostream &out, const ComparedRun &first,
                      const ComparedRun &second, const Comparison &comparison,
                      const RunTitle (&titles)[2]);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_COMPAREPAGE_H
