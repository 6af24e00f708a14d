// Recognising trace lines in a program's output by their bytes, wherever
// they start, including at the end of a piece that the rest of a trace
// line may still follow.
#ifndef TRACED_STRING_VIEWER_TRACELINES_H
#define TRACED_STRING_VIEWER_TRACELINES_H

#include "records/Members.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace viewer {

/// The member whose trace line starts at \p i of \p output, if one does.
std::optional<Member> traceLineAt(std::string_view output, std::size_t i);

/// The length of the longest end of \p text that could be the start of a
/// trace line still to come.
std::size_t traceLineStartAtEnd(std::string_view text);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TRACELINES_H
