// The standard library's work between a statement of the program's own code
// and the member of String it led to: a vector growing, std::sort moving
// elements, a map destroyed with its nodes, ... Decided from structure: the
// library function that the program's code called, read into its class (as
// the program used it: std::map, not std::_Rb_tree) and its name; then what
// String's member does to the element (built, copied, assigned,
// destroyed). Where no rule knows the pair, the work is "other", and the
// note names the function rather than guessing.
#ifndef TRACED_STRING_VIEWER_LIBRARY_CALLS_H
#define TRACED_STRING_VIEWER_LIBRARY_CALLS_H

#include "model/Model.h"
#include "statements/Symbolizer.h"

#include <string_view>
#include <vector>

namespace viewer {

/// What the member of String (or MovableString) that the library called
/// does to its String.
enum class ElementCall : unsigned char {
  build,
  copy,
  assign,
  destroy,
  move, ///< a move constructor
  other,
};

/// What \p member does to its String.
ElementCall elementCallOf(Member member);

/// What the member of String or MovableString named \p function (demangled:
/// "String::String(String const&)") does to its String.
ElementCall elementCallOf(std::string_view function);

/// What the library was doing in \p frames, the frames of the library's
/// own code between String's member and the statement, innermost first,
/// where String's member that it called does \p element, and \p caller
/// is the frame of the statement that called the library. LibraryWork::none
/// where there are no frames.
LibraryCall libraryCallOf(const std::vector<SourceFrame> &frames,
                          ElementCall element, const SourceFrame &caller = {});

} // namespace viewer

#endif // TRACED_STRING_VIEWER_LIBRARY_CALLS_H
