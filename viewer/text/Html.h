// Text made safe for the page: inside its HTML, and inside the JSON data
// that its script reads.
#ifndef TRACED_STRING_VIEWER_HTML_H
#define TRACED_STRING_VIEWER_HTML_H

#include <ostream>
#include <string>
#include <string_view>

namespace viewer {

/// \p text made safe inside an element or an attribute; control characters
/// other than tab, which XML does not allow, become visible escapes.
std::string escaped(std::string_view text);

/// Writes \p text as a JSON string that cannot end the script element
/// holding it: "<" is escaped, and a byte that is not valid UTF-8 becomes
/// U+FFFD.
void writeJsonString(std::ostream &out, std::string_view text);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_HTML_H
