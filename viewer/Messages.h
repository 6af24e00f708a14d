// What the viewer tells its user beside the view: one line each, on
// standard error.
#ifndef TRACED_STRING_VIEWER_MESSAGES_H
#define TRACED_STRING_VIEWER_MESSAGES_H

#include <string>

namespace viewer {

/// Prints "traced-string-view: <message>" on standard error.
void say(const std::string &message);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_MESSAGES_H
