// Naming the source lines behind code addresses from a module's debug
// information, read in-process with elfutils' libdw: for each address, its
// function and line, and those of each function it was inlined into, with
// what the debug information says of each function: whether the compiler
// wrote it (DW_AT_artificial, DW_AT_defaulted, a member of a lambda's
// closure other than its body) and which class declares it.
#ifndef TRACED_STRING_VIEWER_DWARF_FRAMES_H
#define TRACED_STRING_VIEWER_DWARF_FRAMES_H

#include "statements/Symbolizer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// Whether \p name, a class's as the debug information names it, is that
/// of a lambda's closure type, as g++ ("<lambda()>") or clang++ ("(lambda
/// at f.cpp:3:9)") name it.
bool isClosureName(std::string_view name);

/// Reads each module's debug information once, and answers for as many of
/// its addresses as asked. Says once on standard error why a module gives
/// no statements: it is not a regular file, or it cannot be read.
class DwarfFrames {
public:
  DwarfFrames();
  ~DwarfFrames();
  DwarfFrames(const DwarfFrames &) = delete;
  DwarfFrames &operator=(const DwarfFrames &) = delete;

  /// The frames of each address in \p module, in the order given, innermost
  /// first; each is empty where the module has no debug information for
  /// it, and all are empty if the module cannot be read.
  std::vector<std::vector<SourceFrame>>
  frames(const std::string &module,
         const std::vector<std::uint64_t> &addresses);

  /// Whether \p module's debug information defines a class named \p name
  /// (without its namespaces) that declares a move constructor; false if
  /// the module cannot be read.
  bool declaresMoveConstructor(const std::string &module,
                               const std::string &name);

private:
  class Module;
  /// \p module, opened on first use; nothing if it cannot be read.
  Module *open(const std::string &module);

  std::map<std::string, std::unique_ptr<Module>> modules;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_DWARF_FRAMES_H
