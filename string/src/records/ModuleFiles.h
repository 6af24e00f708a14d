// The files that loaded modules come from, as absolute paths, found
// without the dynamic linker's names, which may be relative or empty.
#ifndef TRACED_STRING_RECORDS_MODULEFILES_H
#define TRACED_STRING_RECORDS_MODULEFILES_H

#include <cstdint>
#include <string>

namespace traced_string::records {

/// The main program's own file: the dynamic linker knows it only by an
/// empty name. Empty if it cannot be read.
std::string mainProgramFile();

/// The file mapped at \p address, as the kernel names it in
/// /proc/self/maps: absolute, whatever the current folder was when it was
/// opened or is now. Empty where no file is mapped there.
std::string fileMappedAt(std::uintptr_t address);

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_MODULEFILES_H
