// Where each String was built: the source line of the call that constructed
// it, found by binutils' addr2line from the debug information of the
// program (or shared library) that made the call.
#ifndef TRACED_STRING_VIEWER_LOCATIONS_H
#define TRACED_STRING_VIEWER_LOCATIONS_H

#include "Run.h"

#include <string>

namespace viewer {

/// Sets the location of each String of \p run whose constructor's caller can
/// be named, as "file:line", with the file relative to \p directory when it
/// lies below it. Without debug information, or without addr2line, the
/// locations stay empty; that is never an error.
void findLocations(Run &run, const std::string &directory);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_LOCATIONS_H
