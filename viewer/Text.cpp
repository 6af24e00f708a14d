/*
 * Decodes and measures text whose bytes may not be valid UTF-8. showOutput, quoted and
 * displayWidth walk the bytes with utf8SequenceAt, moving on by the length it returns, or by one
 * byte when it returns 0, so a bad byte costs only itself and reading resumes right after it.
 * padded builds on displayWidth, since the numbers of bytes and of columns can differ. Nothing is
 * kept between calls.
 */
#include "Text.h"

#include <cstdint>
#include <cstdio>

namespace viewer {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

std::string hexEscape(unsigned char byte) {
  // Room for a backslash, an x, two digits and the ending NUL.
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte); // NOLINT
  return text;
}

/// The code point of the valid sequence of \p length bytes at \p i.
std::uint32_t codePointAt(std::string_view bytes, std::size_t i,
                          std::size_t length) {
  const auto first = static_cast<unsigned char>(bytes[i]);
  if (length == 1) {
    return first;
  }
  // Masks off the length marker: 0x7F >> length leaves 5, 4 or 3 bits for 2, 3 or 4 bytes. The
  // bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
  std::uint32_t point = first & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    point = (point << 6U) | (static_cast<unsigned char>(bytes[i + k]) & 0x3FU);
  }
  return point;
}

bool isWide(std::uint32_t point) {
  return (point >= 0x1100 && point <= 0x115F) ||
         (point >= 0x2E80 && point <= 0xA4CF && point != 0x303F) ||
         (point >= 0xAC00 && point <= 0xD7A3) ||
         (point >= 0xF900 && point <= 0xFAFF) ||
         (point >= 0xFE30 && point <= 0xFE4F) ||
         (point >= 0xFF00 && point <= 0xFF60) ||
         (point >= 0xFFE0 && point <= 0xFFE6) ||
         (point >= 0x1F300 && point <= 0x1F64F) ||
         (point >= 0x20000 && point <= 0x3FFFD);
}

} // namespace

std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i) {
  // The first byte is read unchecked, so i must be below bytes.size().
  const auto first = static_cast<unsigned char>(bytes[i]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first < 0x80) {
    return 1;
  }
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    low = first == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    high = first == 0xED ? 0x9F : 0xBF; // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    low = first == 0xF0 ? 0x90 : 0x80;
    high = first == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + length > bytes.size()) {
    return 0;
  }
  // Only the second byte can have a narrowed range; later ones take any continuation byte. E0 80
  // 80 fails here, as 80 is below the A0 that E0 asks for.
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  if (second < low || second > high) {
    return 0;
  }
  for (std::size_t k = 2; k < length; ++k) {
    if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) {
      return 0;
    }
  }
  return length;
}

std::string showOutput(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceAt(bytes, i);
    if (length == 0) {
      shown += hexEscape(static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      shown.append(bytes.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::string quoted(std::string_view bytes, std::size_t count,
                   std::size_t shown) {
  std::string text = "\"";
  const std::string_view part = bytes.substr(0, shown);
  for (std::size_t i = 0; i < part.size();) {
    const auto byte = static_cast<unsigned char>(part[i]);
    const std::size_t length = utf8SequenceAt(part, i);
    // These bytes are valid sequences of one byte, so they are tested first; otherwise a quote or
    // backslash would be copied bare, and NUL, line feed and tab would come out in hex.
    if (byte == '\0') {
      text += "\\0";
    } else if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
      text += hexEscape(byte);
    } else {
      text.append(part.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  text += '"';
  // count can exceed even bytes.size(), when the caller holds only the start of a String, so it is
  // compared with the part shown.
  if (count > part.size()) {
    text += "…";
  }
  return text;
}

std::size_t displayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = utf8SequenceAt(utf8, i);
    if (length == 0) {
      // An invalid byte counts as one column, not the four of its \xNN form, so text to be shown
      // escaped must be measured after escaping.
      ++width;
      ++i;
      continue;
    }
    width += isWide(codePointAt(utf8, i, length)) ? 2U : 1U;
    i += length;
  }
  return width;
}

std::string padded(std::string_view utf8, std::size_t width) {
  std::string text(utf8);
  const std::size_t used = displayWidth(utf8);
  // Text that is already wide enough is returned whole, never cut.
  if (used < width) {
    text.append(width - used, ' ');
  }
  return text;
}

} // namespace viewer
