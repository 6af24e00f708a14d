#include "stack/CallSiteWalks.h"

#include <atomic>

namespace traced_string::records {

void CallSiteWalks::keep(KnownWalk &walk) {
  if (slots.empty()) {
    slots.resize(kSize);
  }
  KnownWalk &slot = slots[slotOf(walk.caller)];
  // The slot is marked free while it changes, so that a record left by a
  // signal handler's jump half way leaves no walk half kept.
  slot.caller = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::uintptr_t caller = walk.caller;
  walk.number = ++lastNumber;
  slot = walk;
  slot.caller = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.caller = caller;
}

} // namespace traced_string::records
