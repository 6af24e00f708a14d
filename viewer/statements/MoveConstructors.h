// Whether a class has a move constructor, as a module's debug information
// declares its members: a constructor whose one parameter is an rvalue
// reference to the class itself. A class declares a constructor it never
// calls too, so this holds of a move constructor the program never ran.
#ifndef TRACED_STRING_VIEWER_MOVE_CONSTRUCTORS_H
#define TRACED_STRING_VIEWER_MOVE_CONSTRUCTORS_H

#include <elfutils/libdw.h>

#include <string_view>

namespace viewer {

/// Whether a class named \p name (its own name, without its namespaces),
/// defined in a unit of \p dwarf, declares a move constructor.
bool declaresMoveConstructor(Dwarf *dwarf, std::string_view name);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_MOVE_CONSTRUCTORS_H
