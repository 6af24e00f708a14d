// A function's or a class's name as the demangler and the debug
// information spell it, read into its parts.
#ifndef TRACED_STRING_VIEWER_DEMANGLED_NAME_H
#define TRACED_STRING_VIEWER_DEMANGLED_NAME_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// A name with the template arguments written after it: "vector" and
/// "String, std::allocator<String>" for "vector<String,
/// std::allocator<String> >"; no arguments for a name that is not a
/// template's instance.
struct NamePart {
  std::string name;
  std::optional<std::string> templateArguments; ///< as written, unsplit
};

/// "std::vector<String, std::allocator<String> >::push_back(String
/// const&) const": its scope std and vector<...>, its name push_back, its
/// parameters "String const&" and its qualifiers "const".
struct DemangledName {
  /// What comes before the name, for a template's instance: "void" for
  /// "void apply<int>(int)"; empty for most.
  std::string returnType;
  /// The namespaces and classes around the name, outermost first: for a
  /// member function, its class is the last.
  std::vector<NamePart> scope;
  /// The name itself: "push_back", "operator()", "~vector", "{lambda()#1}".
  NamePart own;
  /// Inside the parameter list's parentheses, as written; none for a name
  /// without one (a class, or "main" as some debug information names it).
  std::optional<std::string> parameters;
  /// After the parameters: "const", "&&", or empty.
  std::string qualifiers;

  /// The scope's names and the own name, without template arguments:
  /// "std::vector::push_back".
  std::string withoutTemplateArguments() const;
  /// Whether the name is a lambda's or inside one.
  bool inLambda() const;
};

/// \p text read into its parts. Brackets of every kind nest, so that a
/// type among the template arguments or parameters may hold any ("void
/// (int)"); an operator's name is read whole ("operator<<"). Text that is
/// no name comes back as the own name.
DemangledName readDemangledName(std::string_view text);

/// The template arguments \p arguments lists, each trimmed: "int",
/// "std::pair<int const, String>" for "int, std::pair<int const, String>".
std::vector<std::string> templateArgumentsOf(std::string_view arguments);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_DEMANGLED_NAME_H
