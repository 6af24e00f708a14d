// Whether a program was built with debug information for its own code,
// which the statements of its trace lines need.
#ifndef TRACED_STRING_VIEWER_OWN_DEBUG_INFO_H
#define TRACED_STRING_VIEWER_OWN_DEBUG_INFO_H

#include <string>

namespace viewer {

/// Whether the debug information in \p program describes its `main`:
/// false when it has none, or only that of libraries linked into it (the
/// String library's, say), as when its own code was built without -g.
/// True when \p program cannot be read, which is told elsewhere.
bool describesMain(const std::string &program);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_OWN_DEBUG_INFO_H
