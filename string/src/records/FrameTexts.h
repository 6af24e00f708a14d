// The frames a process's records have met, by return address: each
// resolved, its text in a record's stack made, so that a call site met
// again, as in any loop, costs one look-up rather than a search of the
// module table and the writing of its address.
#ifndef TRACED_STRING_RECORDS_FRAMETEXTS_H
#define TRACED_STRING_RECORDS_FRAMETEXTS_H

#include "records/RecordLine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace traced_string::records {

/// A cache of resolved frames, one per slot, a frame met later taking the
/// slot of one met earlier. Not safe to share between threads: the
/// recorder's lock guards it.
class FrameTexts {
public:
  FrameTexts() : slots(kSize) {}

  /// The frame kept for the return address \p pc, or null.
  [[nodiscard]] const Frame *find(std::uintptr_t pc) const {
    const Slot &slot = slots[slotOf(pc)];
    return slot.pc == pc && pc != 0 ? &slot.frame : nullptr;
  }

  /// Keeps \p frame, its text made, as the frame of \p pc.
  void keep(std::uintptr_t pc, const Frame &frame) {
    Slot &slot = slots[slotOf(pc)];
    // The slot is marked free while it changes, so that a record left by
    // a signal handler's jump half way leaves no frame half kept.
    slot.pc = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.frame = frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.pc = pc;
  }

  /// Forgets every frame: the modules loaded, or their ids, have changed.
  void forget() { slots.assign(kSize, Slot{}); }

private:
  static constexpr std::size_t kSize = 1024;

  struct Slot {
    std::uintptr_t pc = 0;
    Frame frame;
  };

  static std::size_t slotOf(std::uintptr_t pc) {
    return static_cast<std::size_t>((pc * 0x9E3779B97F4A7C15U) >> 40U) &
           (kSize - 1);
  }

  std::vector<Slot> slots;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_FRAMETEXTS_H
