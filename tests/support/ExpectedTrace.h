// The trace lines that String's members must write, built from the rules of
// each member, for comparison with what they do write.
#ifndef TRACED_STRING_TESTS_EXPECTEDTRACE_H
#define TRACED_STRING_TESTS_EXPECTEDTRACE_H

#include <traced_string/TraceLines.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace expected_trace {

using Lines = std::vector<std::string>;

/// Appends \p count copies of \p line to \p lines.
inline void append(Lines &lines, const char *line, std::size_t count = 1) {
  lines.insert(lines.end(), count, line);
}

/// \p first, then \p n constant-subscript lines: the trace of a copy
/// (first = kCopy) or an assignment (first = kAssignment) of n characters.
inline Lines withConstReads(const char *first, std::size_t n) {
  Lines lines{first};
  append(lines, traced_string::trace::kConstSubscript, n);
  return lines;
}

/// The trace of operator+ with \p a characters on the left and \p b on the
/// right. The working String holds the low 16 bits of the total, and the
/// filling stops when it is full.
inline Lines concatenation(std::size_t a, std::size_t b) {
  namespace trace = traced_string::trace;
  const std::size_t room = (a + b) & 0xFFFFU;
  const std::size_t left = std::min(a, room);
  const std::size_t right = std::min(b, room - left);
  Lines lines{trace::kConcatenation, trace::kLength};
  append(lines, trace::kSubscript, left);
  for (std::size_t j = 0; j < right; ++j) {
    append(lines, trace::kConstSubscript);
    append(lines, trace::kSubscript);
  }
  append(lines, trace::kSubscript); // the terminator
  const Lines copied = withConstReads(trace::kCopy, room);
  lines.insert(lines.end(), copied.begin(), copied.end());
  append(lines, trace::kDestructor); // the working String
  return lines;
}

} // namespace expected_trace

#endif // TRACED_STRING_TESTS_EXPECTEDTRACE_H
