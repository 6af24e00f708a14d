#include "TraceOutput.h"

#include <iostream>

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

} // namespace

std::ostream &traceStream() {
  static const TraceStreams streams;
  return std::cout;
}

} // namespace traced_string
