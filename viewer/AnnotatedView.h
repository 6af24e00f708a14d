// The annotated view of a run: the program's own output as UTF-8, and each
// trace line on a line of its own, in UTF-8, with an English gloss and the
// String it is about.
#ifndef TRACED_STRING_VIEWER_ANNOTATEDVIEW_H
#define TRACED_STRING_VIEWER_ANNOTATEDVIEW_H

#include "Run.h"

#include <ostream>
#include <string>

namespace viewer {

struct ViewOptions {
  bool subscripts = true; ///< false: leave out the subscript lines
  bool locations = true;  ///< false: leave out where Strings were built
};

/// "#3", or "#?" for a String the records never saw built.
std::string numberName(unsigned long long number);

/// What a trace row is about, e.g. `#5 "aaabbb" ← copy of #4`; empty for a
/// trace line without a record.
std::string describeTrace(const Run &run, const Row &row, bool withLocation);

/// Writes one line for each row of \p run.
void printAnnotated(std::ostream &out, const Run &run,
                    const ViewOptions &options);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ANNOTATEDVIEW_H
