// Call stacks for the run records: the return addresses of a traced
// member's callers, innermost first.
//
// The unwinder (_Unwind_Backtrace) finds each frame's unwind table entry
// anew, about 0.2 µs a frame. On x86-64 with the GNU C library, the walker
// learns, per return address, how to step to the caller's frame, and walks
// with what it has learnt: a few memory reads a frame. Wherever a step is
// not known, or cannot be learnt, the whole walk is the unwinder's.
// Elsewhere, every walk is the unwinder's; Windows has no call stacks.
#ifndef TRACED_STRING_STACK_STACKWALK_H
#define TRACED_STRING_STACK_STACKWALK_H

#include "stack/CallSiteWalks.h"
#include "stack/CallStack.h"
#include "stack/StepTable.h"
#include "stack/Unwinder.h"

#include <atomic>

#include <cstdint>

namespace traced_string::records {

/// How a call stack was walked.
enum class Walked : std::uint8_t {
  nothing,   ///< not at all: there is no caller, or no call stacks here
  learnt,    ///< wholly by learnt steps
  unwound,   ///< by the unwinder
  unfinished ///< not yet: the unwinder would have had to walk it
};

/// Walks call stacks, remembering the steps it learns. Not safe to share
/// between threads, but for its counts: the recorder's lock guards it.
class StackWalker {
public:
  /// Fills \p stack with the call stack of the member that returns to
  /// \p caller: \p caller first, then its callers', up to kStackDepth.
  /// When the walk never meets \p caller, the stack holds it alone. With
  /// \p learnt false, the unwinder walks every frame, and nothing is learnt.
  /// Where the steps learnt do not reach and \p mayUnwind is false, gives
  /// Walked::unfinished, the stack unfinished, rather than call the
  /// unwinder.
  Walked walk(const void *caller, Stack &stack, bool learnt, bool mayUnwind);

  /// Counts a walk whose stack was kept, walked as \p how says.
  void count(Walked how);

  /// Forgets every step learnt: the modules loaded have changed, and a
  /// return address may now lie in other code.
  void forget();

  /// How many walks so far, of those counted, took the learnt steps, and
  /// how many the unwinder; may be read from any thread.
  [[nodiscard]] WalkCounts counts() const;

private:
  bool walkLearnt(std::uintptr_t caller, std::uintptr_t pc, std::uintptr_t sp,
                  Stack &stack);
  void unwind(std::uintptr_t caller, Stack &stack, bool learn);

  StepTable steps;
  CallSiteWalks walks;
  KnownWalk walking; ///< the walk by learnt steps, as it goes
  Walk unwinding;    ///< the unwinder's walk
  std::atomic<unsigned long long> learntWalks{0};
  std::atomic<unsigned long long> unwoundWalks{0};
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_STACKWALK_H
