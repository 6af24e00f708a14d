// What tells a loaded module from one that the dynamic linker may load
// later in its place, checked without a lock or a system call: so that a
// record can trust what it learnt of a module's frames while the module
// stays, without reading the dynamic linker's table of modules, which
// takes its lock.
#ifndef TRACED_STRING_RECORDS_MODULEIDENTITY_H
#define TRACED_STRING_RECORDS_MODULEIDENTITY_H

#include <cstdint>

#if defined(__GLIBC__)

#include <link.h>
#include <string>

namespace traced_string::records {

/// A module as the dynamic linker knows it: its description (a link map,
/// which a module loaded in its place may reuse), the addresses it spans,
/// and its build id, read in its memory.
struct ModuleIdentity {
  const void *linkMap = nullptr; ///< null: not known, never checked true
  const void *mapStart = nullptr;
  const void *mapEnd = nullptr;
  const char *buildIdAt = nullptr; ///< in the module's memory
  std::string buildId;             ///< a copy; empty: the module has none
};

/// The identity of the module that \p info describes, as dl_iterate_phdr
/// gives it. A module that the dynamic linker is still loading has no link
/// map known yet.
ModuleIdentity identityOf(const dl_phdr_info &info);

/// Whether the module of \p identity is still the one loaded at
/// \p address, which it held: its description and its span the same, and
/// its build id still there. False for a module without a build id, or
/// where the C library cannot tell without its lock. Takes no lock and
/// makes no system call, so is safe in a signal handler.
bool stillLoadedAt(const ModuleIdentity &identity, std::uintptr_t address);

} // namespace traced_string::records

#endif

#endif // TRACED_STRING_RECORDS_MODULEIDENTITY_H
