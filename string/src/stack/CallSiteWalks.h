// The walks learnt, one per call site: every frame a walk by learnt steps
// met, from the walker's own up, with the distance each stepped up the
// stack. A walk from a call site met before, as in any loop, is then
// checked against it a word at a time, rather than stepped a frame at a
// time with a look-up of each frame's step.
#ifndef TRACED_STRING_STACK_CALLSITEWALKS_H
#define TRACED_STRING_STACK_CALLSITEWALKS_H

#include "stack/CallStack.h"
#include "stack/ThreadStack.h"
#include "stack/Unwinder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace traced_string::records {

/// A walk by learnt steps, as it went: the return addresses it met, the
/// walker's own first, each frame's step up the stack, and how it ended.
struct KnownWalk {
  std::uintptr_t caller = 0; ///< the member's caller; 0 marks a free slot
  std::uintptr_t pcs[kFramesMet] = {};
  std::uint32_t steps[kFramesMet] = {}; ///< from each frame to the next
  std::size_t count = 0;   ///< frames met
  std::size_t skipped = 0; ///< of them, the library's own, below the caller
  std::uintptr_t span = 0; ///< the sum of the steps taken
  bool endsAtZero = false; ///< ended at a return address of 0, not kept
};

/// The walks kept, one per slot, a walk from another call site taking the
/// slot of one kept earlier. Not safe to share between threads: the
/// recorder's lock guards it.
class CallSiteWalks {
public:
  /// Fills \p stack as the walk kept for \p caller went, where the walk
  /// from the frame whose return address is \p pc and whose stack pointer
  /// is \p sp, inside \p thread's stack, would meet every return address
  /// it met; reads only the words those steps land on. False, \p stack
  /// left as it was, otherwise.
  bool replay(std::uintptr_t caller, std::uintptr_t pc, std::uintptr_t sp,
              const ThreadStack &thread, Stack &stack) const {
    if (slots.empty()) {
      return false;
    }
    const KnownWalk &walk = slots[slotOf(caller)];
    if (walk.caller != caller || walk.pcs[0] != pc ||
        !thread.holds(sp, sp + walk.span)) {
      return false;
    }
    const std::size_t last = walk.endsAtZero ? walk.count : walk.count - 1;
    for (std::size_t i = 0; i < last; ++i) {
      sp += walk.steps[i];
      if (wordAt(sp - 8) != (i + 1 < walk.count ? walk.pcs[i + 1] : 0)) {
        return false;
      }
    }
    stack.depth = walk.count - walk.skipped;
    for (std::size_t i = 0; i < stack.depth; ++i) {
      stack.frames[i] = walk.pcs[walk.skipped + i];
    }
    return true;
  }

  /// Keeps \p walk, taking the slot of its caller.
  void keep(const KnownWalk &walk);

  /// Forgets every walk: the modules loaded have changed.
  void forget() { slots.clear(); }

private:
  static constexpr std::size_t kSize = 64;

  static std::size_t slotOf(std::uintptr_t caller) {
    return static_cast<std::size_t>((caller * 0x9E3779B97F4A7C15U) >> 40U) &
           (kSize - 1);
  }

  std::vector<KnownWalk> slots; ///< empty until a walk is kept
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CALLSITEWALKS_H
