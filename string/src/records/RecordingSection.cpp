#include "records/RecordingSection.h"

#include "stack/ThreadStack.h"

#include <cerrno>
#include <cstdint>

#if !defined(_WIN32)
#include <initializer_list>
#include <pthread.h>
#endif

#if defined(__GLIBC__) && defined(__x86_64__)
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace traced_string::records {

namespace {

/// The calling thread's section: the mark of the frame it began in, null
/// outside one, the number it wrote there, and the cancellation state it
/// will give back. Another thread waiting for the records' lock may read
/// it (see leftForGood).
struct ThreadSection {
  const SectionMark *frame = nullptr;
  std::uint64_t number = 0;
  int savedCancelState = 0;
  long thread = 0; ///< the kernel's id of the thread, once it is known
  std::uint64_t holderTakenOver = 0; ///< see RecordingSection
};

thread_local ThreadSection section;

/// How many sections the thread began, in the low bits of a pattern that
/// a stack rarely holds by chance: 1 to 0xFFFF, never 0.
thread_local std::uint64_t sectionsBegun = 0;

constexpr std::uint64_t kPattern = 0x5453'5345'0000'0000ULL;

/// Where a thread's section lies: below 2^48, as every address of a
/// program's threads' storage on x86-64.
constexpr std::uint64_t kAddressBits = (std::uint64_t{1} << 48U) - 1;

/// The holder that \p thread's section is: where the section lies, and the
/// low bits of its number.
std::uint64_t holderOf(const ThreadSection &thread) {
  if (thread.frame == nullptr) {
    return 0;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(&thread); // NOLINT
  return (address & kAddressBits) | (thread.number & 0xFFFFU) << 48U;
}

/// Knows the calling thread's id, once.
void knowThreadId() {
#if defined(__GLIBC__) && defined(__x86_64__)
  if (section.thread == 0) {
    section.thread = static_cast<long>(gettid());
  }
#endif
}

/// Begins the calling thread's section in the frame marked by \p mark.
void markSection(SectionMark *mark) {
  knowThreadId();
  section.holderTakenOver = holderOf(section);
  section.frame = mark;
  sectionsBegun = sectionsBegun % 0xFFFFU + 1;
  section.number = kPattern | sectionsBegun;
  *mark = section.number;
}

#if !defined(_WIN32)
/// Every signal but those of a fault on the thread itself. Made afresh
/// each time, beside the system calls it is made for: a static made once
/// would be guarded, and a fork() while another thread made it would leave
/// the child waiting on the guard for ever.
sigset_t signalsThatWait() {
  sigset_t signals;
  sigfillset(&signals);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&signals, fault);
  }
  return signals;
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

namespace {

/// Reads \p size bytes at \p address into \p into with a system call,
/// which fails rather than faults where they are gone (errno EFAULT), as a
/// thread's storage is once it has ended.
bool readOwn(std::uintptr_t address, void *into, std::size_t size) {
  iovec to{into, size};
  iovec from{reinterpret_cast<void *>(address), size}; // NOLINT
  return process_vm_readv(getpid(), &to, 1, &from, 1, 0) ==
         static_cast<ssize_t>(size);
}

/// Whether the thread \p thread waits in a system call with its stack
/// pointer above \p frame, the frame of a section: it has left that frame.
/// The kernel tells, for a thread waiting in a system call, its number,
/// its six arguments, its stack pointer and where it was called from; for
/// any other, "running" or "-1 ...".
bool waitsAbove(long thread, const SectionMark *frame) {
  char path[64] = "/proc/self/task/";
  constexpr std::string_view kEnd = "/syscall";
  char *const digits = path + std::strlen(path);
  char *const end =
      std::to_chars(digits, path + sizeof path - kEnd.size() - 1, thread).ptr;
  kEnd.copy(end, kEnd.size());
  const int fd = open(path, O_RDONLY | O_CLOEXEC); // NOLINT(*-vararg)
  if (fd < 0) {
    return false;
  }
  char text[256];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0 || text[0] < '0' || text[0] > '9') {
    return false;
  }
  text[length] = '\0';
  char *at = text;
  std::strtoll(at, &at, 10);
  for (int argument = 0; argument < 6; ++argument) {
    std::strtoull(at, &at, 16);
  }
  const std::uintptr_t stackPointer = std::strtoull(at, &at, 16);
  return stackPointer > reinterpret_cast<std::uintptr_t>(frame); // NOLINT
}

} // namespace

bool RecordingSection::leftForGood(std::uint64_t holder) {
  const std::uint64_t generation = holder >> 48U;
  if (generation == 0) {
    return false; // a thread holding the lock outside a section
  }
  ThreadSection other;
  if (!readOwn(holder & kAddressBits, &other, sizeof other)) {
    return errno == EFAULT; // the thread has ended
  }
  if (other.frame == nullptr || (other.number & 0xFFFFU) != generation) {
    return true; // that section is over: its thread has begun another
  }
  std::uint64_t mark = 0;
  if (!readOwn(reinterpret_cast<std::uintptr_t>(other.frame), &mark, // NOLINT
               sizeof mark)) {
    return errno == EFAULT;
  }
  // Its frame gone and its stack used again, or its thread waiting in a
  // frame above it.
  return mark != other.number || waitsAbove(other.thread, other.frame);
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
    const sigset_t waiting = signalsThatWait();
    pthread_sigmask(SIG_BLOCK, &waiting, &savedSignals);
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
  const sigset_t waiting = signalsThatWait();
  pthread_sigmask(SIG_BLOCK, &waiting, &savedSignals);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &savedSignals, nullptr);
}

#endif

} // namespace traced_string::records
