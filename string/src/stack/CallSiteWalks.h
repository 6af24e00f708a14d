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
#include <cstring>
#include <vector>

namespace traced_string::records {

/// A walk by learnt steps, as it went: the return addresses it met, the
/// walker's own first, and each frame's step up the stack to the next.
struct KnownWalk {
  std::uintptr_t caller = 0; ///< the member's caller; 0 marks a free slot
  std::uint64_t number = 0;  ///< given to it alone, once kept
  /// The frames' return addresses; after the last, the 0 that ended the
  /// walk, where one did.
  std::uintptr_t pcs[kFramesMet + 1] = {};
  std::uint32_t steps[kFramesMet] = {}; ///< from each frame up to the next
  std::size_t count = 0;                ///< frames met
  std::size_t skipped = 0;    ///< of them, the library's own, below the caller
  std::size_t stepsTaken = 0; ///< each reading the next return address
  std::uintptr_t span = 0;    ///< the sum of the steps taken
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
    for (std::size_t i = 0; i < walk.stepsTaken; ++i) {
      sp += walk.steps[i];
      if (wordAt(sp - 8) != walk.pcs[i + 1]) {
        return false;
      }
    }
    stack.depth = walk.count - walk.skipped;
    std::memcpy(stack.frames, walk.pcs + walk.skipped,
                stack.depth * sizeof stack.frames[0]);
    stack.walk = walk.number;
    return true;
  }

  /// Keeps \p walk, taking the slot of its caller, and gives it the next
  /// number.
  void keep(KnownWalk &walk);

  /// Forgets every walk: the modules loaded have changed.
  void forget() { slots.clear(); }

private:
  static constexpr std::size_t kSize = 64;

  static std::size_t slotOf(std::uintptr_t caller) {
    return static_cast<std::size_t>((caller * 0x9E3779B97F4A7C15U) >> 40U) &
           (kSize - 1);
  }

  std::vector<KnownWalk> slots; ///< empty until a walk is kept
  std::uint64_t lastNumber = 0; ///< never given again, even once forgotten
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CALLSITEWALKS_H
