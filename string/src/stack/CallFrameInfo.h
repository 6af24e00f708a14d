// Reading a frame's step from the call frame information (.eh_frame) that
// GCC and Clang write for exceptions: where the frame's caller's stack
// pointer is, and where its return address. x86-64 with the GNU C library.
#ifndef TRACED_STRING_STACK_CALLFRAMEINFO_H
#define TRACED_STRING_STACK_CALLFRAMEINFO_H

#include "stack/StepTable.h"

#include <cstdint>

namespace traced_string::records {

/// How the frame whose return address is \p pc steps to its caller's, as
/// its call frame information says at the call instruction, just before
/// \p pc. A step that is not a fixed distance up the stack, or that cannot
/// be read, is of kind unwinder.
Step stepAt(std::uintptr_t pc);

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CALLFRAMEINFO_H
