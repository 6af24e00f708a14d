/*
 * Compares bytes with the trace lines in kMembers, whole at an offset or cut off by the end of the
 * text.
 */
#include "model/TraceLines.h"

#include <algorithm>

namespace viewer {

std::optional<Member> traceLineAt(std::string_view output, std::size_t i) {
  for (const auto &format : traced_string::records::kMembers) {
    if (output.compare(i, format.traceLine.size(), format.traceLine) == 0) {
      return format.member;
    }
  }
  return std::nullopt;
}

std::size_t traceLineStartAtEnd(std::string_view text) {
  std::size_t longest = 0;
  for (const auto &format : traced_string::records::kMembers) {
    const std::string_view line = format.traceLine;
    // The cap of size - 1 leaves out a whole line, which is no longer a start.
    for (std::size_t n = std::min(text.size(), line.size() - 1); n > longest;
         --n) {
      if (text.substr(text.size() - n) == line.substr(0, n)) {
        longest = n;
        break;
      }
    }
  }
  return longest;
}

} // namespace viewer
