// A record's call stack: the return addresses of a traced member's
// callers, innermost first.
#ifndef TRACED_STRING_STACK_CALLSTACK_H
#define TRACED_STRING_STACK_CALLSTACK_H

#include <cstddef>
#include <cstdint>

namespace traced_string::records {

/// How many frames a record's call stack holds at most, from the member's
/// caller up. Enough, at -O0, to climb out of std::vector's growth and out
/// of a member that another member calls, up to the line of the program
/// that pushed: 11 frames with libstdc++, 8 with libc++.
constexpr std::size_t kStackDepth = 16;

/// The return addresses of a call, from the member's caller up.
struct Stack {
  // cppcheck-suppress unusedStructMember ; read where call stacks are known
  std::uintptr_t frames[kStackDepth] = {};
  std::size_t depth = 0;
};

/// How many call stacks were walked each way.
struct WalkCounts {
  unsigned long long learnt = 0;  ///< walked wholly by learnt steps
  unsigned long long unwound = 0; ///< walked by the unwinder
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CALLSTACK_H
