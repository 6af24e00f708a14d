// The modules loaded in the process (the program and its shared
// libraries): where each lies in memory, the file it was loaded from, and
// the id this process's records give it. Read from the GNU C library's list
// of loaded modules; elsewhere there is none.
#ifndef TRACED_STRING_RECORDS_MODULES_H
#define TRACED_STRING_RECORDS_MODULES_H

#include "records/ModuleIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace traced_string::records {

/// A loaded module: where its segments lie in memory and the file it was
/// loaded from.
struct Module {
  std::uintptr_t start = 0; ///< the lowest address of its segments
  std::uintptr_t end = 0;   ///< just past the highest
  std::uintptr_t bias = 0;  ///< memory address minus file address
  std::string path;         ///< absolute
  unsigned id = 0;          ///< 0 until this process describes it
  /// Never unloaded while this library runs, so never asked whether it
  /// still is: the main program, the module holding this library, and the
  /// modules holding the C and C++ libraries' functions that it calls,
  /// which the dynamic linker keeps loaded for as long as it is.
  bool staysLoaded = false;
#if defined(__GLIBC__)
  ModuleIdentity identity; ///< what tells it from a module in its place
#endif
};

#if defined(__GLIBC__)

/// The modules loaded in the process, read from the dynamic linker with
/// dl_iterate_phdr, first when a module is looked for, then again whenever
/// changed() finds that modules were loaded or unloaded since. Reading the
/// table takes the dynamic linker's lock: the caller holds the thread's
/// signals back meanwhile, since a handler that left by siglongjmp would
/// leave the lock taken for good, and the next look (or the program's next
/// dlopen) would wait for ever.
class Modules {
public:
  /// The module holding \p address, as the table read last says, or null.
  Module *find(std::uintptr_t address);

  /// The module with \p id, or null.
  [[nodiscard]] const Module *withId(unsigned id) const;

  /// Whether modules were loaded or unloaded since the table was read; if
  /// so, reads it again.
  bool changed();

  /// Gives \p module, which has no id yet, the next id of this process.
  void number(Module &module) { module.id = ++lastId; }

  /// The path of the module with \p id.
  [[nodiscard]] std::string_view pathOf(unsigned id) const;

  /// Takes every module's id away: a child process gives them ids anew.
  void forgetIds();

private:
  Module *lookUp(std::uintptr_t address);
  void refresh();

  /// The count of changes before the table is read, or while a module it
  /// holds is still being loaded, its identity not known yet.
  static constexpr unsigned long long kUnread = ~0ULL;

  std::vector<Module> modules;
  std::size_t last = 0; ///< the module found last, looked at first
  unsigned long long changesSeen = kUnread;
  unsigned lastId = 0;
};

#else

/// Without the dynamic linker's module list, records carry no call sites.
class Modules {
public:
  [[nodiscard]] static std::string_view pathOf(unsigned) { return {}; }
  [[nodiscard]] static const Module *withId(unsigned) { return nullptr; }
  static bool changed() { return false; }
  void forgetIds() {}
};

#endif

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_MODULES_H
