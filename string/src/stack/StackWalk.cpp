#include "stack/StackWalk.h"

#include "stack/CallFrameInfo.h"
#include "stack/ThreadStack.h"
#include "stack/Unwinder.h"

#include <cstddef>

namespace traced_string::records {

WalkCounts StackWalker::counts() const {
  return {learntWalks.load(std::memory_order_relaxed),
          unwoundWalks.load(std::memory_order_relaxed)};
}

void StackWalker::count(Walked how) {
  if (how == Walked::learnt) {
    learntWalks.fetch_add(1, std::memory_order_relaxed);
  } else if (how == Walked::unwound) {
    unwoundWalks.fetch_add(1, std::memory_order_relaxed);
  }
}

#if defined(__GLIBC__) && defined(__x86_64__)

void StackWalker::forget() {
  steps.forget();
  walks.forget();
}

/// Walks from the frame whose return address is \p pc and whose stack
/// pointer is \p sp by the steps learnt, reading only the thread's own
/// stack, between \p sp and its top, and notes in `walking` how it went.
/// False, with \p stack left partly filled, as soon as a step is not known,
/// cannot be taken this way, or would leave the stack: the unwinder must
/// walk it.
bool StackWalker::walkLearnt(std::uintptr_t caller, std::uintptr_t pc,
                             std::uintptr_t sp, Stack &stack) {
  const ThreadStack &thread = threadStack();
  KnownWalk &walk = walking;
  walk.caller = caller;
  walk.count = 0;
  walk.skipped = 0;
  walk.stepsTaken = 0;
  walk.span = 0;
  for (;;) {
    walk.pcs[walk.count] = pc;
    if (stack.depth == 0 && pc != caller) {
      if (++walk.skipped > kLibraryFrames) {
        return false;
      }
    } else if (stack.push(pc)) {
      break;
    }
    const Step *step = steps.find(pc);
    if (step == nullptr || step->kind == Step::Kind::unwinder) {
      return false;
    }
    if (step->kind == Step::Kind::last) {
      break;
    }
    const std::uintptr_t cfa = sp + step->offset;
    if (!thread.holds(sp, cfa)) {
      return false;
    }
    walk.steps[walk.count++] = step->offset;
    walk.stepsTaken = walk.count;
    walk.span += step->offset;
    pc = wordAt(cfa - 8);
    sp = cfa;
    if (pc == 0) { // the outermost frame's return address
      walk.pcs[walk.count] = 0;
      return true;
    }
  }
  ++walk.count;
  return true;
}

/// Walks with the unwinder and, when \p learn is true, learns the steps of
/// the frames it met: each step as the call frame information gives it,
/// checked against where the unwinder found the next frame.
void StackWalker::unwind(std::uintptr_t caller, Stack &stack, bool learn) {
  Walk &walk = unwinding;
  walk.begin(caller, stack);
  unwindFrom(walk);
  if (!learn) {
    return;
  }
  const ThreadStack &thread = threadStack();
  for (std::size_t i = 0; i < walk.metCount; ++i) {
    const Reported &frame = walk.met[i];
    if (frame.interrupted || steps.find(frame.pc) != nullptr) {
      continue;
    }
    Step step = stepAt(frame.pc);
    if (step.kind == Step::Kind::offset && i + 1 < walk.metCount) {
      const Reported &next = walk.met[i + 1];
      const std::uintptr_t cfa = frame.sp + step.offset;
      // The return address is read back only where the thread's stack
      // holds it: a signal handler may run on a stack of its own.
      if (next.sp != cfa ||
          (thread.holds(frame.sp, cfa) && wordAt(cfa - 8) != next.pc)) {
        step.kind = Step::Kind::unwinder;
      }
    }
    steps.learn(step);
  }
}

__attribute__((noinline)) Walked StackWalker::walk(const void *caller,
                                                   Stack &stack, bool learnt,
                                                   bool mayUnwind) {
  // This function's own frame: the return address in its caller, just
  // below its CFA, which is the caller's stack pointer once it returns.
  const auto sp = reinterpret_cast<std::uintptr_t>( // NOLINT
      __builtin_dwarf_cfa());
  const auto pc = reinterpret_cast<std::uintptr_t>( // NOLINT
      __builtin_return_address(0));
  const auto from = reinterpret_cast<std::uintptr_t>(caller); // NOLINT
  if (from == 0) {
    return Walked::nothing;
  }
  if (learnt) {
    const ThreadStack &thread = threadStack();
    if (thread.holds(sp - 8, sp) && wordAt(sp - 8) == pc) {
      if (walks.replay(from, pc, sp, thread, stack)) {
        return Walked::learnt;
      }
      stack.clear();
      if (walkLearnt(from, pc, sp, stack)) {
        walks.keep(walking);
        stack.walk = walking.number;
        return Walked::learnt;
      }
    }
  }
  stack.clear();
  if (!mayUnwind) {
    return Walked::unfinished;
  }
  unwind(from, stack, learnt);
  return Walked::unwound;
}

#elif defined(__GLIBC__)

Walked StackWalker::walk(const void *caller, Stack &stack, bool,
                         bool mayUnwind) {
  if (caller == nullptr) {
    return Walked::nothing;
  }
  if (!mayUnwind) {
    return Walked::unfinished;
  }
  unwinding.begin(reinterpret_cast<std::uintptr_t>(caller), stack); // NOLINT
  unwindFrom(unwinding);
  return Walked::unwound;
}

void StackWalker::forget() {}

#else

Walked StackWalker::walk(const void *, Stack &, bool, bool) {
  return Walked::nothing;
}

void StackWalker::forget() {}

#endif

} // namespace traced_string::records
