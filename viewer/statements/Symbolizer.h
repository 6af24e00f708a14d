// What the debug information names behind one code address: a function at
// a source line, and for inlined code, each function it was inlined into.
#ifndef TRACED_STRING_VIEWER_SYMBOLIZER_H
#define TRACED_STRING_VIEWER_SYMBOLIZER_H

#include <string>

namespace viewer {

/// The range-for loop of a function that an address lies in, where the
/// debug information shows one: the compiler's own variable for the range
/// beside the loop's variable.
struct RangeLoop {
  unsigned line = 0;      ///< the loop variable's line; 0: in no loop
  bool reference = false; ///< the variable is a reference
  /// The class of the variable, or of what it refers to, as the debug
  /// information names it: "pair<int, String>"; empty for other types.
  std::string variableClass;
  /// The variable is a copy of each element: it is no reference, or a
  /// reference to another class than the elements', where that is told.
  bool copies = false;
};

/// One function at one source line; an address inside inlined code has
/// several, the innermost first.
struct SourceFrame {
  std::string function; ///< demangled; empty if unknown
  std::string file;     ///< empty if unknown
  unsigned line = 0;    ///< 0 if unknown
  /// Whether the compiler wrote the function (an implicit or defaulted
  /// member, a lambda's copy): known from the debug information only.
  bool compilerWritten = false;
  /// The class that declares the function, where the debug information
  /// says; empty for a free function.
  std::string declaredBy;
  /// The innermost range-for loop of this function that the address lies
  /// in.
  RangeLoop loop;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SYMBOLIZER_H
