// Call stacks for the run records: the return addresses of a traced
// member's callers, innermost first.
//
// The unwinder (_Unwind_Backtrace) finds each frame's unwind table entry
// anew, about 0.2 µs a frame. On x86-64 with the GNU C library, the walker
// learns, per return address, how to step to the caller's frame, and walks
// with what it has learnt: a few memory reads a frame. Wherever a step is
// not known, or cannot be learnt, the whole walk is the unwinder's.
// Elsewhere, every walk is the unwinder's; Windows has no call stacks.
#ifndef TRACED_STRING_STACKWALK_H
#define TRACED_STRING_STACKWALK_H

#include <cstddef>
#include <cstdint>
#include <vector>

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

/// How a frame steps to its caller's, known from its return address.
struct Step {
  enum class Kind : std::uint8_t {
    unwinder, ///< not by a fixed offset: the unwinder must take it
    offset,   ///< the caller's stack pointer is this one plus `offset`, and
              ///< its return address lies just below that
    last,     ///< the frame has no caller: the stack ends here
  };
  std::uintptr_t pc = 0; ///< the return address; 0 marks a free slot
  std::uint32_t offset = 0;
  Kind kind = Kind::unwinder;
};

/// Walks call stacks, remembering the steps it learns. Not safe to share
/// between threads: the recorder's lock guards it.
class StackWalker {
public:
  /// Fills \p stack with the call stack of the member that returns to
  /// \p caller: \p caller first, then its callers', up to kStackDepth.
  /// When the walk never meets \p caller, the stack holds it alone. With
  /// \p learnt false, the unwinder walks every frame, and nothing is learnt.
  void walk(const void *caller, Stack &stack, bool learnt);

  /// Forgets every step learnt: the modules loaded have changed, and a
  /// return address may now lie in other code.
  void forget();

private:
  [[nodiscard]] const Step *find(std::uintptr_t pc) const;
  void learn(const Step &step);
  bool walkLearnt(std::uintptr_t caller, std::uintptr_t pc, std::uintptr_t sp,
                  Stack &stack) const;
  void unwind(std::uintptr_t caller, Stack &stack);

  std::vector<Step> steps; ///< open addressing, a power of two long
  std::size_t used = 0;
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACKWALK_H
