/*
 * Takes a loaded module's identity and later checks it against whatever is loaded at an address.
 * identityOf joins the build id, read from the module's notes, to the link map and span that
 * _dl_find_object reports; stillLoadedAt repeats the lookup and compares them all. Before glibc
 * 2.35 the identity is empty and the check is false.
 */
#include "records/ModuleIdentity.h"

#include <cstddef>

#if defined(__GLIBC__)

#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace traced_string::records {

// _dl_find_object, which looks a module up without the dynamic linker's
// lock, came with glibc 2.35.
#if __GLIBC_PREREQ(2, 35)

namespace {

/// Rounds \p size up to the alignment of a note's parts.
std::size_t noteAligned(std::size_t size, std::size_t alignment) {
  // With alignment 4, a size of 5 gives (5 + 3) / 4 * 4 = 8, and 8 stays 8.
  return (size + alignment - 1) / alignment * alignment;
}

/// Finds the GNU build id among the notes of \p info's module.
void readBuildId(const dl_phdr_info &info, ModuleIdentity &identity) {
  for (std::size_t i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) {
      continue;
    }
    // An alignment of 0 or 1 counts as 4, so noteAligned never divides by zero.
    const std::size_t alignment = segment.p_align == 8 ? 8 : 4;
    const auto *note = reinterpret_cast<const char *>( // NOLINT
        info.dlpi_addr + segment.p_vaddr);
    const char *const end = note + segment.p_memsz;
    while (end - note >= static_cast<std::ptrdiff_t>(sizeof(ElfW(Nhdr)))) {
      ElfW(Nhdr) header;
      std::memcpy(&header, note, sizeof header);
      const char *const name = note + sizeof header;
      const char *const descriptor =
          name + noteAligned(header.n_namesz, alignment);
      // Moved on before the note is judged, so one bounds check covers its name, descriptor and
      // padding, and a note of another kind leads straight to the next.
      note = descriptor + noteAligned(header.n_descsz, alignment);
      if (note > end) {
        break;
      }
      // The name's size of 4 counts the null that ends "GNU", which memcmp compares too.
      if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
          std::memcmp(name, "GNU", 4) == 0 && header.n_descsz > 0) {
        identity.buildIdAt = descriptor;
        identity.buildId.assign(descriptor, header.n_descsz);
        return;
      }
    }
  }
}

} // namespace

ModuleIdentity identityOf(const dl_phdr_info &info) {
  ModuleIdentity identity;
  readBuildId(info, identity);
  for (std::size_t i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info.dlpi_phdr[i];
    dl_find_object found{};
    if (segment.p_type == PT_LOAD &&
        _dl_find_object(reinterpret_cast<void *>( // NOLINT
                            info.dlpi_addr + segment.p_vaddr),
                        &found) == 0) {
      identity.linkMap = found.dlfo_link_map;
      identity.mapStart = found.dlfo_map_start;
      identity.mapEnd = found.dlfo_map_end;
      break;
    }
  }
  // A build id is only trusted where the module's span holds it, mapped for
  // as long as the module is.
  const auto *const start = static_cast<const char *>(identity.mapStart);
  const auto *const end = static_cast<const char *>(identity.mapEnd);
  if (identity.buildIdAt != nullptr &&
      (identity.buildIdAt < start ||
       identity.buildIdAt + identity.buildId.size() > end)) {
    identity.buildIdAt = nullptr;
    identity.buildId.clear();
  }
  return identity;
}

bool stillLoadedAt(const ModuleIdentity &identity, std::uintptr_t address) {
  auto *const code = reinterpret_cast<void *>(address); // NOLINT
  dl_find_object found{};
  if (identity.linkMap == nullptr || identity.buildId.empty() ||
      _dl_find_object(code, &found) != 0) {
    return false;
  }
  // The order matters: buildIdAt is read only once the link map and span match, since identityOf
  // kept it only if it lay inside that span. After an unload, the address might no longer be
  // mapped.
  return found.dlfo_link_map == identity.linkMap &&
         found.dlfo_map_start == identity.mapStart &&
         found.dlfo_map_end == identity.mapEnd &&
         std::memcmp(identity.buildIdAt, identity.buildId.data(),
                     identity.buildId.size()) == 0;
}

#else

ModuleIdentity identityOf(const dl_phdr_info &) { return {}; }

bool stillLoadedAt(const ModuleIdentity &, std::uintptr_t) { return false; }

#endif

} // namespace traced_string::records

#endif
