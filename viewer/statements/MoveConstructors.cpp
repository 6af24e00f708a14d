#include "statements/MoveConstructors.h"
#include "statements/DwarfUnits.h"

#include <dwarf.h>

#include <cstddef>

namespace viewer {

namespace {

/// The DIE that \p die's type attribute names, past typedefs and
/// qualifiers if \p bare; false if it names none.
bool typeNamedBy(Dwarf_Die *die, Dwarf_Die &type, bool bare) {
  Dwarf_Attribute attribute;
  if (dwarf_formref_die(dwarf_attr_integrate(die, DW_AT_type, &attribute),
                        &type) == nullptr) {
    return false;
  }
  while (bare && (dwarf_tag(&type) == DW_TAG_typedef ||
                  dwarf_tag(&type) == DW_TAG_const_type ||
                  dwarf_tag(&type) == DW_TAG_volatile_type)) {
    Dwarf_Die next;
    if (dwarf_formref_die(dwarf_attr_integrate(&type, DW_AT_type, &attribute),
                          &next) == nullptr) {
      return false;
    }
    type = next;
  }
  return true;
}

bool isNamed(Dwarf_Die *die, std::string_view name) {
  const char *own = dwarf_diename(die);
  return own != nullptr && name == own;
}

/// Whether \p constructor, a member of the class named \p name, takes one
/// parameter, an rvalue reference to that class.
bool takesItsClassByRvalue(Dwarf_Die *constructor, std::string_view name) {
  Dwarf_Die parameter;
  if (dwarf_child(constructor, &parameter) != 0) {
    return false;
  }
  std::size_t parameters = 0;
  bool rvalueOfItsClass = false;
  do {
    bool artificial = false; // `this`
    Dwarf_Attribute attribute;
    dwarf_formflag(dwarf_attr(&parameter, DW_AT_artificial, &attribute),
                   &artificial);
    if (dwarf_tag(&parameter) != DW_TAG_formal_parameter || artificial) {
      continue;
    }
    ++parameters;
    Dwarf_Die reference;
    Dwarf_Die referred;
    rvalueOfItsClass = typeNamedBy(&parameter, reference, false) &&
                       dwarf_tag(&reference) == DW_TAG_rvalue_reference_type &&
                       typeNamedBy(&reference, referred, true) &&
                       isNamed(&referred, name);
  } while (dwarf_siblingof(&parameter, &parameter) == 0);
  return parameters == 1 && rvalueOfItsClass;
}

/// Whether \p scope, a unit or a namespace, or one nested in it, holds
/// the definition of a class named \p name that declares a move
/// constructor.
bool scopeDefinesMovable(Dwarf_Die *scope, std::string_view name) {
  Dwarf_Die child;
  if (dwarf_child(scope, &child) != 0) {
    return false;
  }
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_namespace && scopeDefinesMovable(&child, name)) {
      return true;
    }
    if ((tag != DW_TAG_class_type && tag != DW_TAG_structure_type) ||
        !isNamed(&child, name) || dwarf_hasattr(&child, DW_AT_declaration)) {
      continue;
    }
    Dwarf_Die member;
    if (dwarf_child(&child, &member) != 0) {
      continue;
    }
    do {
      if (dwarf_tag(&member) == DW_TAG_subprogram && isNamed(&member, name) &&
          takesItsClassByRvalue(&member, name)) {
        return true;
      }
    } while (dwarf_siblingof(&member, &member) == 0);
  } while (dwarf_siblingof(&child, &child) == 0);
  return false;
}

} // namespace

bool declaresMoveConstructor(Dwarf *dwarf, std::string_view name) {
  return anyUnit(dwarf, [name](Dwarf_Die &unit, Dwarf_Off) {
    return scopeDefinesMovable(&unit, name);
  });
}

} // namespace viewer
