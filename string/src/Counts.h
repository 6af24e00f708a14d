// The rule for the 16-bit counts of String and MovableString.
#ifndef TRACED_STRING_COUNTS_H
#define TRACED_STRING_COUNTS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string {

/// Keeps the low 16 bits of a wider count: the rule for every count stored
/// in a String or a MovableString, or passed as a 16-bit argument.
inline std::uint16_t low16(std::size_t n) {
  return static_cast<std::uint16_t>(n);
}

/// The characters that a constructor from the C string \p s keeps: the
/// low 16 bits of its length; none for a null \p s.
inline std::string_view keptChars(const char *s) {
  const std::string_view text =
      s == nullptr ? std::string_view() : std::string_view(s);
  return text.substr(0, low16(text.size()));
}

} // namespace traced_string

#endif // TRACED_STRING_COUNTS_H
