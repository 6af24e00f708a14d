#include "records/Modules.h"

#if defined(__GLIBC__)

#include "records/ModuleFiles.h"

#include <algorithm>
#include <exception>
#include <link.h>
#include <new>
#include <sys/auxv.h>
#include <utility>

namespace traced_string::records {

namespace {

/// How many times modules were loaded and unloaded so far.
unsigned long long changes() {
  unsigned long long count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t size, void *data) {
        if (size >=
            offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
          *static_cast<unsigned long long *>(data) =
              info->dlpi_adds + info->dlpi_subs;
        }
        return 1; // the counts are the same in every entry
      },
      &count);
  return count;
}

/// Whether \p module holds this library's code, or that of the C or the
/// C++ library, found by a function of each: a module that a loaded
/// module's calls are bound to is not unloaded before it.
bool holdsLibraryCode(const Module &module) {
  const std::uintptr_t functions[] = {
      reinterpret_cast<std::uintptr_t>(&holdsLibraryCode), // NOLINT
      reinterpret_cast<std::uintptr_t>(&dl_iterate_phdr),  // NOLINT
      reinterpret_cast<std::uintptr_t>(&std::terminate)};  // NOLINT
  return std::any_of(std::begin(functions), std::end(functions),
                     [&](std::uintptr_t function) {
                       return module.start <= function && function < module.end;
                     });
}

/// The table as dl_iterate_phdr gives it.
struct Reading {
  /// The vDSO's image, which the kernel maps into every process: a module
  /// without a file, whatever its name.
  std::uintptr_t vdso = getauxval(AT_SYSINFO_EHDR);
  std::vector<Module> modules;
  /// Where each module loaded by a relative name lies in `modules`; its
  /// path is found once the dynamic linker's lock is released.
  std::vector<std::size_t> relative;
  unsigned long long changes = 0;
  bool failed = false;
};

/// dl_iterate_phdr's callback: adds one module to the Reading. It must
/// not throw through the C library, which holds a lock meanwhile.
int readModule(dl_phdr_info *info, std::size_t size, void *data) noexcept {
  auto &reading = *static_cast<Reading *>(data);
  try {
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
      reading.changes = info->dlpi_adds + info->dlpi_subs;
    }
    Module module;
    module.identity = identityOf(*info);
    module.bias = info->dlpi_addr;
    module.start = UINTPTR_MAX;
    for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
      const ElfW(Phdr) &segment = info->dlpi_phdr[i];
      if (segment.p_type == PT_LOAD) {
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        module.start = std::min(module.start, start);
        module.end = std::max(module.end, start + segment.p_memsz);
      }
    }
    const char *name = info->dlpi_name;
    const bool vdso = module.start <= reading.vdso && reading.vdso < module.end;
    if (module.start >= module.end || vdso) {
      return 0;
    }
    if (name == nullptr || *name == '\0') {
      // The main program is the first entry; others without a name have
      // no file to name.
      if (!reading.modules.empty()) {
        return 0;
      }
      module.path = mainProgramFile();
      module.staysLoaded = true;
    } else if (name[0] == '/') {
      module.path = name;
    } else {
      reading.relative.push_back(reading.modules.size());
    }
    reading.modules.push_back(std::move(module));
    return 0;
  } catch (const std::bad_alloc &) {
    reading.failed = true;
    return 1;
  }
}

} // namespace

Module *Modules::find(std::uintptr_t address) {
  if (changesSeen == kUnread) {
    refresh();
  }
  return lookUp(address);
}

const Module *Modules::withId(unsigned id) const {
  for (const Module &module : modules) {
    if (module.id == id) {
      return &module;
    }
  }
  return nullptr;
}

bool Modules::changed() {
  if (changesSeen != kUnread && changes() == changesSeen) {
    return false;
  }
  refresh();
  return true;
}

std::string_view Modules::pathOf(unsigned id) const {
  const Module *module = withId(id);
  return module != nullptr ? std::string_view(module->path)
                           : std::string_view();
}

void Modules::forgetIds() {
  for (Module &module : modules) {
    module.id = 0;
  }
  lastId = 0;
}

Module *Modules::lookUp(std::uintptr_t address) {
  if (last < modules.size() && modules[last].start <= address &&
      address < modules[last].end) {
    return &modules[last];
  }
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].start <= address && address < modules[i].end) {
      last = i;
      return &modules[i];
    }
  }
  return nullptr;
}

/// Reads the table anew; modules still loaded where they were keep their
/// ids.
void Modules::refresh() {
  Reading reading;
  dl_iterate_phdr(readModule, &reading);
  if (reading.failed) {
    throw std::bad_alloc();
  }
  // Loaded by a relative name, against the folder that was current then.
  for (const std::size_t i : reading.relative) {
    reading.modules[i].path = fileMappedAt(reading.modules[i].start);
  }
  reading.modules.erase(
      std::remove_if(reading.modules.begin(), reading.modules.end(),
                     [](const Module &module) { return module.path.empty(); }),
      reading.modules.end());
  for (Module &module : reading.modules) {
    module.staysLoaded = module.staysLoaded || holdsLibraryCode(module);
    for (const Module &known : modules) {
      if (known.start == module.start && known.end == module.end &&
          known.bias == module.bias && known.path == module.path) {
        module.id = known.id;
      }
    }
  }
  modules = std::move(reading.modules);
  // A module whose build id is known but not its link map is still being
  // loaded: the table is read again at the next look.
  const bool loading =
      std::any_of(modules.begin(), modules.end(), [](const Module &module) {
        return !module.identity.buildId.empty() &&
               module.identity.linkMap == nullptr;
      });
  changesSeen = loading ? kUnread : reading.changes;
  last = 0;
}

} // namespace traced_string::records

#endif
