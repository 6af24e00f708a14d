/*
 * Walks the compilation units in a program's DWARF data, stopping at the first whose top-level
 * entries include a subprogram called main.
 */
#include "statements/OwnDebugInfo.h"

#include <elfutils/libdw.h>

#include <cstring>
#include <dwarf.h>
#include <fcntl.h>
#include <unistd.h>

namespace viewer {

namespace {

/// Whether the unit \p unit defines a function named main.
bool definesMain(Dwarf_Die &unit) {
  Dwarf_Die child;
  if (dwarf_child(&unit, &child) != 0) {
    return false;
  }
  // Only direct children of the unit are visited, so a main nested in a namespace does not count.
  do {
    const char *name = dwarf_diename(&child);
    if (dwarf_tag(&child) == DW_TAG_subprogram && name != nullptr &&
        std::strcmp(name, "main") == 0) {
      return true;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  return false;
}

} // namespace

bool describesMain(const std::string &program) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return true;
  }
  Dwarf *dwarf = dwarf_begin(fd, DWARF_C_READ);
  bool found = false;
  // A file that opens but gives no DWARF handle leaves the answer false, unlike a failed open.
  if (dwarf != nullptr) {
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    std::size_t headerSize = 0;
    while (!found && dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr,
                                  nullptr, nullptr) == 0) {
      Dwarf_Die unit;
      found = dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr &&
              definesMain(unit);
      // Offsets count from the unit's header, so its first entry lies headerSize bytes further on.
      offset = next;
    }
    dwarf_end(dwarf);
  }
  // dwarf_end leaves a descriptor passed to dwarf_begin open.
  close(fd);
  return found;
}

} // namespace viewer
