// Showing bytes of unknown encoding on a UTF-8 terminal, and laying text
// out in columns.
#ifndef TRACED_STRING_VIEWER_TEXT_H
#define TRACED_STRING_VIEWER_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace viewer {

/// The length of the valid UTF-8 sequence that starts at \p i, or 0 if the
/// byte there does not start one.
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i);

/// "\xNN", upper-case hexadecimal.
std::string hexEscape(unsigned char byte);

/// Lower-case hexadecimal digits of \p n, without leading zeros.
std::string hexDigits(unsigned long long n);

/// A program's own output as UTF-8 text safe for a terminal: valid UTF-8
/// passes unchanged, except control characters (C0 but tab, DEL, and C1),
/// and each byte that is not part of a valid sequence shows as \xNN. A
/// carriage return shows as \r, an escape as \e.
std::string showOutput(std::string_view bytes);

/// A String's characters in double quotes, as C++ would spell them: NUL as
/// \0, quotes, backslashes and control characters escaped, and bytes that
/// are not valid UTF-8 as \xNN. At most \p shown bytes are shown; "…" after
/// the quote says that \p count, the whole number, is larger.
std::string quoted(std::string_view bytes, std::size_t count,
                   std::size_t shown = 24);

/// The number of terminal columns \p utf8 takes: two for each wide (East
/// Asian) character, none for a combining mark, one for any other; an
/// invalid byte counts one.
std::size_t displayWidth(std::string_view utf8);

/// \p utf8 followed by spaces up to \p width columns.
std::string padded(std::string_view utf8, std::size_t width);

/// \p text preceded by spaces up to \p width columns.
std::string rightAligned(std::string_view text, std::size_t width);

/// \p line without the spaces at its end.
std::string trimmedRight(std::string line);

/// \p text without white space at either end.
std::string_view trimmed(std::string_view text);

/// \p utf8 cut to at most \p width columns, ending in "…" where it was cut.
std::string cutToWidth(std::string_view utf8, std::size_t width);

/// Whether \p text begins with \p prefix.
bool startsWith(std::string_view text, std::string_view prefix);

/// \p lead, a space and \p text, broken into lines of at most \p width
/// columns where it can be: at a space after one of the characters \p
/// after, or before one of \p before; each line after the first indented
/// to where the text began, and \p hanging columns further. Each line ends
/// with a line feed.
std::string brokenLines(std::string_view lead, std::string_view text,
                        std::string_view after, std::string_view before,
                        std::size_t width, std::size_t hanging = 0);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_TEXT_H
