/*
 * Inserts steps by linear probing along the path find() follows, making room first so that both
 * loops meet a free slot.
 */
#include "stack/StepTable.h"

namespace traced_string::records {

void StepTable::learn(const Step &step) {
  if (step.pc == 0 || find(step.pc) != nullptr) {
    return;
  }
  // Counts the step to come: with 1024 slots, the 769th doubles the table. An empty table passes
  // too, which allocates the first slots.
  if (4 * (used + 1) > 3 * slots.size()) {
    std::vector<Step> old;
    old.swap(slots);
    // Past the largest table, start again rather than grow without end.
    const std::size_t slotCount = old.empty()                 ? kFirstSize
                                  : old.size() < kLargestSize ? 2 * old.size()
                                                              : old.size();
    slots.assign(slotCount, Step{});
    used = 0;
    if (slotCount > old.size()) {
      for (const Step &kept : old) {
        if (kept.pc != 0) {
          // The doubled table has room, so this call never resizes.
          learn(kept);
        }
      }
    }
  }
  std::size_t i = slotOf(step.pc, slots.size());
  while (slots[i].pc != 0) {
    i = (i + 1) & (slots.size() - 1);
  }
  slots[i] = step;
  ++used;
}

void StepTable::forget() {
  slots.assign(slots.size(), Step{});
  used = 0;
}

} // namespace traced_string::records
