// The steps learnt so far: for a return address, how its frame steps to its
// caller's. Kept in an open-addressing table that never fills.
#ifndef TRACED_STRING_STACK_STEPTABLE_H
#define TRACED_STRING_STACK_STEPTABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace traced_string::records {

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

/// The steps, found by return address. A look-up ends at the first free
/// slot, so the table is never let fill: it grows at three quarters full,
/// and once at its largest it starts again empty rather than grow further.
class StepTable {
public:
  /// The table's first size, and its largest; both powers of two.
  static constexpr std::size_t kFirstSize = 1024;
  static constexpr std::size_t kLargestSize = 65536;

  /// The step learnt for \p pc, or null. Inline: a walk asks once a frame.
  [[nodiscard]] const Step *find(std::uintptr_t pc) const {
    const std::size_t slotCount = slots.size();
    if (slotCount == 0) {
      return nullptr;
    }
    const Step *const table = slots.data();
    for (std::size_t i = slotOf(pc, slotCount);;
         i = (i + 1) & (slotCount - 1)) {
      if (table[i].pc == pc) {
        return &table[i];
      }
      if (table[i].pc == 0) {
        return nullptr;
      }
    }
  }

  /// Keeps \p step, unless a step for its return address is kept already
  /// or its return address is 0.
  void learn(const Step &step);

  /// Forgets every step.
  void forget();

  /// How many steps are kept.
  [[nodiscard]] std::size_t size() const { return used; }

  /// How many slots the table has: 0 before the first step.
  [[nodiscard]] std::size_t capacity() const { return slots.size(); }

private:
  /// Where the look-up for \p pc starts in a table of \p size slots.
  static std::size_t slotOf(std::uintptr_t pc, std::size_t size) {
    return static_cast<std::size_t>((pc * 0x9E3779B97F4A7C15U) >> 32U) &
           (size - 1);
  }

  std::vector<Step> slots; ///< a power of two long, or empty
  std::size_t used = 0;
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_STEPTABLE_H
