#include "records/RecordingSection.h"

#include "stack/ThreadStack.h"

#include <cstdint>

#if !defined(_WIN32)
#include <initializer_list>
#include <pthread.h>
#endif

namespace traced_string::records {

namespace {

/// The calling thread's section: the frame it began in, null outside one,
/// and the cancellation state it will give back.
struct ThreadSection {
  const void *frame = nullptr;
  int savedCancelState = 0;
};

thread_local ThreadSection section;

/// The fewest bytes the kernel takes on the stack to run a signal's
/// handler on x86-64: the saved context and the floating-point state,
/// 1.5 KiB at least, rounded down.
[[maybe_unused]] constexpr std::uintptr_t kSignalFrame = 1024;

#if !defined(_WIN32)
/// Every signal but those of a fault on the thread itself.
const sigset_t &signalsThatWait() {
  static const sigset_t waiting = [] {
    sigset_t signals;
    sigfillset(&signals);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
      sigdelset(&signals, fault);
    }
    return signals;
  }();
  return waiting;
}
#endif

#if !defined(_WIN32)
/// Asks for the calling thread's stack once, where it can be known.
void knowThreadStack() {
#if defined(__GLIBC__) && defined(__x86_64__)
  threadStack();
#endif
}
#endif

} // namespace

bool RecordingSection::entered() { return section.frame != nullptr; }

#if defined(__GLIBC__) && defined(__x86_64__)
bool RecordingSection::leftByJump(const void *frame) {
  const auto began = reinterpret_cast<std::uintptr_t>(section.frame); // NOLINT
  const auto now = reinterpret_cast<std::uintptr_t>(frame);           // NOLINT
  // The stack grows down: a section still running lies below the frame it
  // began in, and a handler that interrupts it on the same stack lies below
  // that, under the signal frame the kernel pushed: never less than
  // kSignalFrame bytes below. A record asked for anywhere above that line
  // is not inside a handler of the section, which a jump has left. Within
  // a few bytes of it is the common case: the record asked for just after
  // the jump, from a caller whose frame is a little larger than the one
  // that began the section.
  const ThreadStack &stack = threadStack();
  return stack.holds(began, began) && stack.holds(now, now) &&
         now + kSignalFrame > began;
}
#else
bool RecordingSection::leftByJump(const void *) { return false; }
#endif

#if defined(_WIN32)

RecordingSection::RecordingSection(const void *frame, bool) {
  section.frame = frame;
}

RecordingSection::~RecordingSection() { section.frame = nullptr; }

SignalsHeld::SignalsHeld() = default;

SignalsHeld::~SignalsHeld() = default;

#else

RecordingSection::RecordingSection(const void *frame, bool holdSignals)
    : holding(holdSignals) {
  if (section.frame == nullptr) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &section.savedCancelState);
  }
  if (holding) {
    pthread_sigmask(SIG_BLOCK, &signalsThatWait(), &savedSignals);
  } else {
    // Asked for here, where it may allocate, so that a handler that
    // interrupts the section finds it known (see leftByJump).
    knowThreadStack();
  }
  section.frame = frame;
}

RecordingSection::~RecordingSection() {
  section.frame = nullptr;
  if (holding) {
    pthread_sigmask(SIG_SETMASK, &savedSignals, nullptr);
  }
  pthread_setcancelstate(section.savedCancelState, nullptr);
}

SignalsHeld::SignalsHeld() {
  pthread_sigmask(SIG_BLOCK, &signalsThatWait(), &savedSignals);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &savedSignals, nullptr);
}

#endif

} // namespace traced_string::records
