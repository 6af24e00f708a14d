#include "records/RecordingSection.h"

#include "stack/ThreadStack.h"

#include <cerrno>
#include <cstdint>

#if !defined(_WIN32)
#include <initializer_list>
#include <pthread.h>
#endif

#if defined(__GLIBC__) && defined(__x86_64__)
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace traced_string::records {

namespace {

/// The calling thread's section: the mark of the frame it began in, null
/// outside one, the number it wrote there, and the cancellation state it
/// will give back.
struct ThreadSection {
  const SectionMark *frame = nullptr;
  std::uint64_t number = 0;
  int savedCancelState = 0;
  std::uint64_t holderTakenOver = 0; ///< see RecordingSection
};

thread_local ThreadSection section;

/// How many sections the thread began, in the low bits of a pattern that
/// a stack rarely holds by chance: 1 to 0xFFFF, never 0.
thread_local std::uint64_t sectionsBegun = 0;

constexpr std::uint64_t kPattern = 0x5453'5345'0000'0000ULL;

/// Where a holder's mark lies: below 2^48, as every address a program's
/// stacks have on x86-64.
constexpr std::uint64_t kAddressBits = (std::uint64_t{1} << 48U) - 1;

/// The holder that the calling thread's section is.
std::uint64_t holderOf(const ThreadSection &thread) {
  if (thread.frame == nullptr) {
    return 0;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(thread.frame); // NOLINT
  return (address & kAddressBits) | (thread.number & 0xFFFFU) << 48U;
}

/// Begins the calling thread's section in the frame marked by \p mark.
void markSection(SectionMark *mark) {
  section.holderTakenOver = holderOf(section);
  section.frame = mark;
  sectionsBegun = sectionsBegun % 0xFFFFU + 1;
  section.number = kPattern | sectionsBegun;
  *mark = section.number;
}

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
bool RecordingSection::leftByJump(const SectionMark *mark) {
  const auto began = reinterpret_cast<std::uintptr_t>(section.frame); // NOLINT
  const auto now = reinterpret_cast<std::uintptr_t>(mark);            // NOLINT
  const ThreadStack &stack = threadStack();
  if (!stack.holds(began, began) || !stack.holds(now, now)) {
    return false;
  }
  // The stack grows down.
  return now >= began || *section.frame != section.number;
}

bool RecordingSection::leftForGood(std::uint64_t holder) {
  const std::uint64_t number = holder >> 48U;
  if (number == 0) {
    return false; // a thread holding the lock outside a section
  }
  // Read with a system call, which fails rather than faults where the
  // stack that held the mark is gone.
  std::uint64_t found = 0;
  iovec into{&found, sizeof found};
  iovec from{reinterpret_cast<void *>(holder & kAddressBits), // NOLINT
             sizeof found};
  if (process_vm_readv(getpid(), &into, 1, &from, 1, 0) !=
      static_cast<ssize_t>(sizeof found)) {
    return errno == EFAULT;
  }
  return found != (kPattern | number);
}
#else
bool RecordingSection::leftByJump(const SectionMark *) { return false; }

bool RecordingSection::leftForGood(std::uint64_t) { return false; }
#endif

std::uint64_t RecordingSection::holder() { return holderOf(section); }

std::uint64_t RecordingSection::holderTakenOver() {
  return section.holderTakenOver;
}

#if defined(_WIN32)

RecordingSection::RecordingSection(SectionMark *mark, bool) {
  markSection(mark);
}

RecordingSection::~RecordingSection() { section.frame = nullptr; }

SignalsHeld::SignalsHeld() = default;

SignalsHeld::~SignalsHeld() = default;

#else

RecordingSection::RecordingSection(SectionMark *mark, bool holdSignals)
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
  markSection(mark);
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
