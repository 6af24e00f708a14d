// Walking the compile units of a module's debug information.
#ifndef TRACED_STRING_VIEWER_STATEMENTS_DWARFUNITS_H
#define TRACED_STRING_VIEWER_STATEMENTS_DWARFUNITS_H

#include <elfutils/libdw.h>

#include <cstddef>

namespace viewer {

/// Calls \p visit with each compile unit of \p dwarf and its offset, in
/// order, until it returns true; whether one did.
template <typename Visit> bool anyUnit(Dwarf *dwarf, Visit visit) {
  Dwarf_Off offset = 0;
  Dwarf_Off next = 0;
  std::size_t headerSize = 0;
  while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr,
                      nullptr) == 0) {
    Dwarf_Die unit;
    if (dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr &&
        visit(unit, offset + headerSize)) {
      return true;
    }
    offset = next;
  }
  return false;
}

} // namespace viewer

#endif // TRACED_STRING_VIEWER_STATEMENTS_DWARFUNITS_H
