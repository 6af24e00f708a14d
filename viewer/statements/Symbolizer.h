// Naming the source lines behind code addresses: LLVM's llvm-symbolizer, or
// binutils' addr2line where it is missing, reads a module's debug
// information, inlined functions included, and answers for every address
// given on its standard input, however many there are.
#ifndef TRACED_STRING_VIEWER_SYMBOLIZER_H
#define TRACED_STRING_VIEWER_SYMBOLIZER_H

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// One function at one source line; an address inside inlined code has
/// several, the innermost first.
struct SourceFrame {
  std::string function; ///< demangled; empty if unknown
  std::string file;     ///< empty if unknown
  unsigned line = 0;    ///< 0 if unknown
};

/// Runs a symbolizer on each module it is asked about, and says once on
/// standard error why a module gives no statements.
class Symbolizer {
public:
  /// The frames of each address in \p module, in the order given; each is
  /// empty where the module has no debug information for it, and all are
  /// empty if the module is not a regular file (a saved run may name
  /// anything) or neither symbolizer can be run.
  std::vector<std::vector<SourceFrame>>
  frames(const std::string &module,
         const std::vector<std::uint64_t> &addresses);

private:
  /// The modules that give no statements, said once each.
  std::set<std::string> refused;
};

/// The frames in the output of `addr2line -a -f -i -C`, one list for each
/// address it answered for.
std::vector<std::vector<SourceFrame>>
parseSymbolizerOutput(std::string_view output);

/// The same from `llvm-symbolizer --inlining --functions=linkage`, whose
/// answers end with a blank line each.
std::vector<std::vector<SourceFrame>>
parseLlvmSymbolizerOutput(std::string_view output);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SYMBOLIZER_H
