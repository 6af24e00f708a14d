#include "records/Modules.h"

#if defined(__GLIBC__)

#include <algorithm>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <link.h>
#include <new>
#include <sys/auxv.h>
#include <unistd.h>
#include <utility>

namespace traced_string::records {

namespace {

/// The whole of the file at \p path, read into the heap; empty if it
/// cannot be read.
std::string wholeFile(const char *path) {
  std::string content;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return content;
  }
  constexpr std::size_t kPiece = 4096;
  for (;;) {
    const std::size_t had = content.size();
    content.resize(had + kPiece);
    const ssize_t n = read(fd, content.data() + had, kPiece);
    content.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) {
      break;
    }
  }
  close(fd);
  return content;
}

/// The file mapped at \p address, as the kernel names it in
/// /proc/self/maps: absolute, whatever the current folder was when it was
/// opened or is now. Empty where no file is mapped there.
std::string fileMappedAt(std::uintptr_t address) {
  const std::string maps = wholeFile("/proc/self/maps");
  std::string_view rest = maps;
  while (!rest.empty()) {
    const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
    // "START-END PERMS OFFSET DEV INODE   PATH": only the path holds a '/'.
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char *first = line.data();
    const char *last = line.data() + line.size();
    const auto [dash, startError] = std::from_chars(first, last, start, 16);
    if (startError != std::errc() || dash == last || *dash != '-' ||
        std::from_chars(dash + 1, last, end, 16).ec != std::errc()) {
      continue;
    }
    const std::size_t path = line.find('/');
    if (start <= address && address < end && path != std::string_view::npos) {
      return std::string(line.substr(path));
    }
  }
  return {};
}

/// The main program's own file, as an absolute path: the dynamic linker
/// knows it only by an empty name.
std::string mainProgram() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return buffer;
}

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
      module.path = mainProgram();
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
  if (Module *found = lookUp(address)) {
    return found;
  }
  if (changes() == changesSeen) {
    return nullptr;
  }
  refresh();
  return lookUp(address);
}

bool Modules::changed() {
  if (changes() == changesSeen) {
    return false;
  }
  refresh();
  return true;
}

std::string_view Modules::pathOf(unsigned id) const {
  for (const Module &module : modules) {
    if (module.id == id) {
      return module.path;
    }
  }
  return {};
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
    for (const Module &known : modules) {
      if (known.start == module.start && known.end == module.end &&
          known.bias == module.bias && known.path == module.path) {
        module.id = known.id;
      }
    }
  }
  modules = std::move(reading.modules);
  changesSeen = reading.changes;
  last = 0;
}

} // namespace traced_string::records

#endif
