#include "TraceOutput.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>

#if !defined(_WIN32)
#include <pthread.h>
#include <sched.h>
#endif

namespace traced_string {

std::atomic<bool> pastLastFlush{false};

namespace {

/// Keeps the standard streams alive for the trace, and flushes std::cout once
/// more when it is destroyed during exit.
///
/// A String may be built or destroyed outside main: during the static
/// initialisation of another file, which may run before this library's own,
/// or during exit. Constructing an ios_base::Init is the standard's way to
/// have the standard streams constructed first; they are never destroyed.
/// At exit, the streams are flushed when the last of the program's Init
/// objects goes. A String owned by an object whose destructor was
/// registered before any of them (a namespace-scope container in a file that
/// does not include <iostream>) is destroyed after that flush, and with
/// synchronisation with stdio turned off, std::cout's buffer would never be
/// written again. This object is made with the first trace line, so it is
/// destroyed before any String that outlives it; from its destruction on,
/// every trace line is flushed. The same holds for a MovableString.
struct TraceStreams {
  TraceStreams() = default;
  TraceStreams(const TraceStreams &) = delete;
  TraceStreams &operator=(const TraceStreams &) = delete;
  ~TraceStreams() {
    try {
      std::cout.flush();
    } catch (...) { // NOLINT(bugprone-empty-catch): exit goes on regardless
    }
    pastLastFlush.store(true, std::memory_order_relaxed);
  }

  std::ios_base::Init streams;
};

/// Where the keeper of the streams lives once made. It is made by the
/// first trace line, as a function's static would be, but without the
/// static's guard: a fork() while another thread makes it would leave the
/// child waiting for ever on a guard that no thread of its own holds.
alignas(TraceStreams) unsigned char keeperRoom[sizeof(TraceStreams)];

/// The keeper's state: not made, made, or else held by the thread whose
/// word (see thisThread) it holds, which is making it or forking.
constexpr std::uintptr_t kNotMade = 0;
constexpr std::uintptr_t kMade = 1;
std::atomic<std::uintptr_t> keeper{kNotMade};

/// The calling thread, as the keeper's holder: an address that is its
/// alone while it runs, never kNotMade or kMade.
std::uintptr_t thisThread() {
  thread_local const char self = 0;
  return reinterpret_cast<std::uintptr_t>(&self); // NOLINT
}

void destroyKeeper() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  reinterpret_cast<TraceStreams *>(keeperRoom)->~TraceStreams();
}

/// Makes the keeper, where no thread holds it. A thread that finds another
/// holding it goes on: the standard streams were made when the program
/// started, before any thread but the first could run.
void makeKeeper() {
  std::uintptr_t expected = kNotMade;
  if (keeper.compare_exchange_strong(expected, thisThread(),
                                     std::memory_order_acq_rel)) {
    new (keeperRoom) TraceStreams;
    // Registered as a static's destructor would be, as it is made.
    std::atexit(destroyKeeper);
    keeper.store(kMade, std::memory_order_release);
  }
}

#if !defined(_WIN32)
/// Whether the calling thread took the keeper to hold it across a fork().
thread_local bool heldAcrossFork = false;

/// fork() copies the lock of the exit functions as it is, and std::atexit
/// takes it: a child forked while another thread made the keeper would
/// wait for ever to make its own, or to exit. So the forking thread waits
/// for the keeper to be made or takes it, and holds it across the fork; a
/// signal's handler forking inside its own thread's making takes nothing,
/// and the making goes on in both processes once the handler returns.
void beforeFork() {
  const std::uintptr_t self = thisThread();
  for (;;) {
    std::uintptr_t seen = kNotMade;
    if (keeper.compare_exchange_weak(seen, self, std::memory_order_acquire,
                                     std::memory_order_acquire)) {
      heldAcrossFork = true;
      return;
    }
    if (seen == kMade || seen == self) {
      return;
    }
    sched_yield();
  }
}

void afterFork() {
  if (heldAcrossFork) {
    heldAcrossFork = false;
    keeper.store(kNotMade, std::memory_order_release);
  }
}

[[maybe_unused]] const int keeperForks =
    pthread_atfork(beforeFork, afterFork, afterFork);
#endif

} // namespace

std::ostream &traceStream() {
  if (keeper.load(std::memory_order_acquire) != kMade) {
    makeKeeper();
  }
  return std::cout;
}

} // namespace traced_string
