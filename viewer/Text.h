// Showing bytes of unknown encoding on a UTF-8 terminal.
#ifndef TRACED_STRING_VIEWER_TEXT_H
#define TRACED_STRING_VIEWER_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace viewer {

/// The length of the valid UTF-8 sequence that starts at \p i, or 0 if the
/// byte there does not start one.
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i);

/// A program's own output as UTF-8: valid UTF-8 passes unchanged, and each
/// byte that is not part of a valid sequence shows as \xNN.
std::string showOutput(std::string_view bytes);

/// A String's characters in double quotes, as C++ would spell them: NUL as
/// \0, quotes, backslashes and control characters escaped, and bytes that
/// are not valid UTF-8 as \xNN. At most \p shown bytes are shown; "…" after
/// the quote says that \p count, the whole number, is larger.
std::string quoted(std::string_view bytes, std::size_t count,
                   std::size_t shown = 24);

/// The number of terminal columns \p utf8 takes: two for each wide (East
/// Asian) character, one for any other.
std::size_t displayWidth(std::string_view utf8);

/// \p utf8 followed by spaces up to \p width columns.
std::string padded(std::string_view utf8, std::size_t width);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TEXT_H
