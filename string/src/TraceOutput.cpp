#include "TraceOutput.h"

#include <cstdlib>
#include <iostream>
#include <new>

#if !defined(_WIN32)
#include <pthread.h>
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
enum KeeperState : int { kNotMade, kBeingMade, kMade };
std::atomic<int> keeper{kNotMade};

void destroyKeeper() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  reinterpret_cast<TraceStreams *>(keeperRoom)->~TraceStreams();
}

/// Makes the keeper, where no thread has begun to. A thread that finds
/// another making it goes on: the standard streams were made when the
/// program started, before any thread but the first could run.
void makeKeeper() {
  int expected = kNotMade;
  if (keeper.compare_exchange_strong(expected, kBeingMade,
                                     std::memory_order_acq_rel)) {
    new (keeperRoom) TraceStreams;
    // Registered as a static's destructor would be, as it is made.
    std::atexit(destroyKeeper);
    keeper.store(kMade, std::memory_order_release);
  }
}

#if !defined(_WIN32)
/// A child forked while another thread made the keeper makes its own.
void afterForkInChild() {
  int expected = kBeingMade;
  keeper.compare_exchange_strong(expected, kNotMade, std::memory_order_relaxed);
}

[[maybe_unused]] const int keeperForks =
    pthread_atfork(nullptr, nullptr, afterForkInChild);
#endif

} // namespace

std::ostream &traceStream() {
  if (keeper.load(std::memory_order_acquire) != kMade) {
    makeKeeper();
  }
  return std::cout;
}

} // namespace traced_string
