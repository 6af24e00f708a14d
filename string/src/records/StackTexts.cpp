#include "records/StackTexts.h"

namespace traced_string::records {

void StackTexts::keep(const Stack &stack, const ResolvedStack &resolved,
                      const Modules &modules) {
  if (slots.empty()) {
    slots.resize(kSize);
  }
  Slot &slot = slots[slotOf(stack)];
  // The slot is marked free while it changes, so that a record left by a
  // signal handler's jump half way leaves no stack half kept.
  slot.kept = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  KnownStack &known = slot.known;
  known.stack = stack;
  known.resolved = resolved;
  makeText(known.resolved);
  known.moduleCount = 0;
  for (std::size_t i = 0; i < resolved.depth; ++i) {
    const Frame &frame = resolved.frames[i];
    const Module *module = modules.withId(frame.module);
    bool named = module != nullptr && module->staysLoaded;
    for (std::size_t j = 0; j < known.moduleCount && !named; ++j) {
      named = known.modules[j].module == frame.module;
    }
    if (!named) {
      known.modules[known.moduleCount++] = {frame.module,
                                            stack.frames[frame.index]};
    }
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.kept = true;
}

} // namespace traced_string::records
