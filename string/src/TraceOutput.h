// How the members of String and MovableString write their trace lines: to
// std::cout, which is made sure to exist however early the first line comes,
// each line as its exact bytes, flushed at once after the streams' last flush
// at exit.
#ifndef TRACED_STRING_TRACEOUTPUT_H
#define TRACED_STRING_TRACEOUTPUT_H

#include <atomic>
#include <cstddef>
#include <ostream>

namespace traced_string {

/// Set once the trace's streams are past their last flush at exit: from then
/// on each trace line is flushed as it is written.
extern std::atomic<bool> pastLastFlush;

/// The stream the trace goes to, std::cout, made sure to exist.
std::ostream &traceStream();

/// Writes one trace line as its exact bytes. The write is unformatted: the
/// stream's width, fill and flags neither pad the line nor are used up by
/// it, so they still apply to whatever the caller inserts next.
template <std::size_t N> void writeTrace(const char (&line)[N]) {
  std::ostream &out = traceStream();
  out.write(line, static_cast<std::streamsize>(N - 1));
  if (pastLastFlush.load(std::memory_order_relaxed)) {
    out.flush();
  }
}

} // namespace traced_string

#endif // TRACED_STRING_TRACEOUTPUT_H
