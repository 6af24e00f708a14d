// The unwinder's walk of the calling thread's stack (_Unwind_Backtrace):
// it finds each frame's call frame information anew, about 0.2 µs a frame,
// and walks any stack that has it. The GNU C library only.
#ifndef TRACED_STRING_STACK_UNWINDER_H
#define TRACED_STRING_STACK_UNWINDER_H

#include "stack/CallStack.h"

#include <cstddef>
#include <cstdint>

namespace traced_string::records {

/// At most this many frames lie between the walk's start and the member's
/// caller (the walker's own, the recorder's steps of a record, record(),
/// announce(), the member, each its own frame at -O0); past them, the
/// caller was not found.
constexpr std::size_t kLibraryFrames = 10;

/// One frame as the unwinder reports it.
struct Reported {
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;    ///< the stack pointer once its callee has returned
  bool interrupted = false; ///< stopped by a signal, not at a call
};

/// The most frames a walk meets: the library's own, the stack's, and the
/// one above, whose step ends the walk.
constexpr std::size_t kFramesMet = kLibraryFrames + kStackDepth + 2;

/// The unwinder's walk: skips the library's own frames up to the member's
/// caller, then keeps up to kStackDepth return addresses; and keeps every
/// frame it met, for the walker to learn their steps from. Some 1.1 KB:
/// kept by the walker, not on the stack of the thread that records.
struct Walk {
  std::uintptr_t caller = 0;
  Stack *stack = nullptr;
  std::size_t skipped = 0;
  Reported met[kFramesMet] = {};
  std::size_t metCount = 0;

  /// Begins a walk from the member that returns to \p from, into \p into.
  void begin(std::uintptr_t from, Stack &into) {
    caller = from;
    stack = &into;
    stack->clear();
    skipped = 0;
    metCount = 0;
  }
};

/// Fills walk.stack with the call stack of the member that returns to
/// walk.caller, and walk.met with the frames met on the way. When the walk
/// never meets the caller, the stack holds the caller alone.
void unwindFrom(Walk &walk);

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_UNWINDER_H
