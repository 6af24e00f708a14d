// The calling thread's own stack, which a walk with learnt steps reads:
// where it lies, and a word read from it.
#ifndef TRACED_STRING_STACK_THREADSTACK_H
#define TRACED_STRING_STACK_THREADSTACK_H

#include <cstdint>
#include <cstring>

namespace traced_string::records {

/// A thread's stack: from its lowest address to just past its highest;
/// empty where it cannot be known.
struct ThreadStack {
  std::uintptr_t lowest = 0;
  std::uintptr_t top = 0;
  bool known = false; ///< whether it was asked for yet

  /// Whether [from, to] lies inside the stack, in that order.
  [[nodiscard]] bool holds(std::uintptr_t from, std::uintptr_t to) const {
    return lowest <= from && from <= to && to <= top;
  }
};

/// Asks the C library where the calling thread's stack lies, into
/// \p stack, and marks it known.
void findThreadStack(ThreadStack &stack);

/// The calling thread's stack, asked of the C library once per thread.
/// Inline: a record asks for it twice.
inline const ThreadStack &threadStack() {
  thread_local ThreadStack stack;
  if (!stack.known) {
    findThreadStack(stack);
  }
  return stack;
}

/// The word at \p address, which the caller has found inside the stack.
inline std::uintptr_t wordAt(std::uintptr_t address) {
  std::uintptr_t word = 0;
  std::memcpy(&word, reinterpret_cast<const void *>(address), // NOLINT
              sizeof word);
  return word;
}

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_THREADSTACK_H
