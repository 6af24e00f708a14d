// A record's call stack: the return addresses of a traced member's
// callers, innermost first.
#ifndef TRACED_STRING_STACK_CALLSTACK_H
#define TRACED_STRING_STACK_CALLSTACK_H

#include <cstddef>
#include <cstdint>

namespace traced_string::records {

/// How many frames a record's call stack holds at most, from the member's
/// caller up. Enough, at -O0, to climb out of the standard library up to
/// the line of the program that called it: out of std::vector's growth
/// (11 frames with libstdc++, 8 with libc++), out of a copy of a
/// std::variant or a String destroyed inside std::future::get (18 frames
/// with libstdc++).
constexpr std::size_t kStackDepth = 32;

/// The return addresses of a call, from the member's caller up.
struct Stack {
  // cppcheck-suppress unusedStructMember ; read where call stacks are known
  std::uintptr_t frames[kStackDepth] = {};
  std::size_t depth = 0;
  /// The walk kept that gave these frames, by a number given to no other
  /// walk kept in the process; 0: none.
  std::uint64_t walk = 0;

  /// Empties the stack for a walk.
  void clear() {
    depth = 0;
    walk = 0;
  }

  /// Adds \p pc on top; gives whether the stack is then full.
  bool push(std::uintptr_t pc) {
    frames[depth++] = pc;
    return depth == kStackDepth;
  }
};

/// How many call stacks were walked each way.
struct WalkCounts {
  unsigned long long learnt = 0;  ///< walked wholly by learnt steps
  unsigned long long unwound = 0; ///< walked by the unwinder
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CALLSTACK_H
