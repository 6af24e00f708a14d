// Naming the source lines behind code addresses: LLVM's llvm-symbolizer, or
// binutils' addr2line where it is missing, reads a module's debug
// information, inlined functions included, and answers for every address
// given on its standard input, however many there are. Each answer starts
// with the address it is for, so that none is taken for another's.
#ifndef TRACED_STRING_VIEWER_SYMBOLIZER_H
#define TRACED_STRING_VIEWER_SYMBOLIZER_H

#include <cstdint>
#include <optional>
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

/// A symbolizer's answer for one address.
struct SymbolizerAnswer {
  /// The address it says it is for; nothing if that is not a hexadecimal
  /// number.
  std::optional<std::uint64_t> address;
  /// Innermost first; none where the module has no debug information for
  /// the address.
  std::vector<SourceFrame> frames;
};

/// Runs a symbolizer on each module it is asked about. Says once on
/// standard error why a module gives no statements: it is not a regular
/// file, the symbolizer failed on it or did not answer for each address
/// asked; and once if no symbolizer can be run at all.
class Symbolizer {
public:
  /// The frames of each address in \p module, in the order given; each is
  /// empty where the module has no debug information for it, and all are
  /// empty if the module gives no statements, or the viewer got an ending
  /// signal.
  std::vector<std::vector<SourceFrame>>
  frames(const std::string &module,
         const std::vector<std::uint64_t> &addresses);

private:
  /// Notes that \p module gives no statements, and says why.
  void refuse(const std::string &module, const std::string &why);

  std::set<std::string> refused;
  bool noneCanRun = false;
};

/// The answers in the output of `addr2line -a -f -i -C`: each an address
/// line, then a function line and a place line for each frame.
std::vector<SymbolizerAnswer> parseAddr2lineOutput(std::string_view output);

/// The same from `llvm-symbolizer --print-address --inlining
/// --functions=linkage`, whose answers end with a blank line each.
std::vector<SymbolizerAnswer>
parseLlvmSymbolizerOutput(std::string_view output);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SYMBOLIZER_H
