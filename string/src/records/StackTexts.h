// The call stacks a process's records have met, by their return addresses:
// each resolved, its text in a record made once, with the modules that
// must still be loaded for it to hold. A record from a call site met
// before, as in any loop, then copies its stack's text whole rather than
// looking up and copying each frame.
#ifndef TRACED_STRING_RECORDS_STACKTEXTS_H
#define TRACED_STRING_RECORDS_STACKTEXTS_H

#include "records/RecordLine.h"
#include "stack/CallStack.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace traced_string::records {

/// A call stack kept: its return addresses, resolved, and one return
/// address in each module it names that may be unloaded, to ask whether
/// that module is still the one loaded there.
struct KnownStack {
  Stack stack;
  ResolvedStack resolved; ///< its text made
  struct ModuleAt {
    unsigned module = 0;
    std::uintptr_t pc = 0;
  };
  ModuleAt modules[kStackDepth];
  std::size_t moduleCount = 0;
};

/// A cache of call stacks, one per slot, a stack met later taking the slot
/// of one met earlier. Not safe to share between threads: the recorder's
/// lock guards it.
class StackTexts {
public:
  /// The stack kept with the return addresses of \p stack, or null. Where
  /// it is, and \p stack came from a walk kept, notes that walk, so that
  /// the next stack from it is known by its number, without comparing the
  /// addresses.
  [[nodiscard]] const KnownStack *find(const Stack &stack) {
    if (slots.empty()) {
      return nullptr;
    }
    Slot &slot = slots[slotOf(stack)];
    if (!slot.kept) {
      return nullptr;
    }
    Stack &kept = slot.known.stack;
    if (stack.walk != 0 && kept.walk == stack.walk) {
      return &slot.known;
    }
    if (!sameAddresses(kept, stack)) {
      return nullptr;
    }
    kept.walk = stack.walk;
    return &slot.known;
  }

  /// Keeps \p stack, resolved as \p resolved from \p modules, its text
  /// made.
  void keep(const Stack &stack, const ResolvedStack &resolved,
            const Modules &modules);

  /// Forgets every stack: the modules loaded, or their ids, have changed.
  void forget() { slots.clear(); }

private:
  static constexpr std::size_t kSize = 64;

  struct Slot {
    bool kept = false;
    KnownStack known;
  };

  static bool sameAddresses(const Stack &a, const Stack &b) {
    return a.depth == b.depth &&
           std::memcmp(a.frames, b.frames, a.depth * sizeof a.frames[0]) == 0;
  }

  /// Where \p stack is kept: by its depth and its two innermost frames,
  /// which tell call sites apart, rather than by every frame.
  static std::size_t slotOf(const Stack &stack) {
    std::uintptr_t hash = stack.depth;
    for (std::size_t i = 0; i < stack.depth && i < 2; ++i) {
      hash = (hash ^ stack.frames[i]) * 0x9E3779B97F4A7C15U;
    }
    return static_cast<std::size_t>(hash >> 40U) & (kSize - 1);
  }

  std::vector<Slot> slots; ///< empty until a stack is kept
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_STACKTEXTS_H
