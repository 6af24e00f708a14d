#include "records/DeferredCalls.h"

namespace traced_string::records {

DeferredCall *DeferredCalls::place() {
  // An atomic addition, so that a handler interrupting another's keeping
  // takes the next place rather than the same.
  const std::size_t index = placed.fetch_add(1, std::memory_order_acq_rel);
  return index < kCapacity ? &calls[index] : nullptr;
}

DeferredCalls &deferredCalls() {
  thread_local DeferredCalls calls;
  return calls;
}

} // namespace traced_string::records
