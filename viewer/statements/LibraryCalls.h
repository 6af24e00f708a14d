// The standard library's work between a statement of the program's own code
// and the member of String it led to: a vector growing, std::sort moving
// elements, ... told from the names of the library's functions on the
// call's stack.
#ifndef TRACED_STRING_VIEWER_LIBRARY_CALLS_H
#define TRACED_STRING_VIEWER_LIBRARY_CALLS_H

#include "model/Model.h"
#include "statements/Symbolizer.h"

#include <vector>

namespace viewer {

/// What the library was doing in \p frames, the frames of the library's
/// own code between String's member and the statement, innermost first.
/// LibraryWork::none where there are none.
LibraryCall libraryCallOf(const std::vector<SourceFrame> &frames);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_LIBRARY_CALLS_H
