/*
 * Turns bytes of unknown encoding into printable UTF-8 and lays text out by terminal columns
 * rather than by bytes. Decoding goes through sequenceAt, which reports length 0 for an invalid
 * byte; the loops then handle that one byte and step on by one, so they cannot stall. showOutput
 * and quoted add escapes on top of it and displayWidth adds measuring, on which padding, cutting
 * and line breaking rest. No function keeps state between calls.
 */
#include "text/Text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace viewer {

namespace {

constexpr std::string_view kEllipsis = "…";

/// A valid UTF-8 sequence: its length in bytes, 0 where none starts at
/// the byte, and its code point.
struct Sequence {
  std::size_t length = 0;
  std::uint32_t point = 0;
};

/// The sequence at \p i, as utf8proc decodes it: it refuses overlong forms,
/// surrogates, code points beyond U+10FFFF and sequences cut short.
Sequence sequenceAt(std::string_view bytes, std::size_t i) {
  // The byte is read unchecked, so \p i must be less than the size of \p bytes.
  const auto first = static_cast<unsigned char>(bytes[i]);
  if (first < 0x80) {
    return {1, first}; // ASCII, most of what is shown
  }
  const std::string_view rest = bytes.substr(i);
  utf8proc_int32_t point = 0;
  const utf8proc_ssize_t length = utf8proc_iterate(
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes
      reinterpret_cast<const utf8proc_uint8_t *>(rest.data()),
      static_cast<utf8proc_ssize_t>(rest.size()), &point);
  // utf8proc reports an invalid sequence as a negative number, which the cast below would turn
  // into a huge length; it becomes length 0 here.
  if (length <= 0) {
    return {};
  }
  return {static_cast<std::size_t>(length), static_cast<std::uint32_t>(point)};
}

/// Control characters that a terminal acts upon: C0 (tab and line feed are
/// left to the caller), DEL and C1.
bool isControl(std::uint32_t point) {
  return point < 0x20 || (point >= 0x7F && point < 0xA0);
}

std::size_t widthOf(std::uint32_t point) {
  const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(point));
  return width < 0 ? 1 : static_cast<std::size_t>(width);
}

} // namespace

std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i) {
  return sequenceAt(bytes, i).length;
}

namespace {

constexpr char kDigits[] = "0123456789abcdef";

char upperDigit(unsigned value) {
  // Only the low four bits count, so hexEscape can pass the whole byte for its second digit: 0xAF
  // gives "F".
  return static_cast<char>(std::toupper(kDigits[value & 0xFU]));
}

} // namespace

std::string hexEscape(unsigned char byte) {
  return {'\\', 'x', upperDigit(byte >> 4U), upperDigit(byte)};
}

std::string hexDigits(unsigned long long n) {
  std::string reversed;
  // Digits come out lowest first, so 0x1F builds "f1" and is returned as "1f". Testing after the
  // body lets 0 give "0" rather than nothing.
  do {
    reversed += kDigits[n & 0xFU];
    n >>= 4U;
  } while (n != 0);
  return {reversed.rbegin(), reversed.rend()};
}

std::string showOutput(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto [length, point] = sequenceAt(bytes, i);
    if (length == 0) {
      shown += hexEscape(static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
    // Tab and line feed count as control characters in isControl, so they have to be let through
    // by name.
    if (point == '\t' || point == '\n' || !isControl(point)) {
      shown.append(bytes.substr(i, length));
    } else if (point == '\r') {
      shown += "\\r";
    } else if (point == 0x1B) {
      shown += "\\e";
    } else {
      // A C1 control takes two bytes in UTF-8, and each is escaped: U+009B shows as \xC2\x9B.
      for (std::size_t k = 0; k < length; ++k) {
        shown += hexEscape(static_cast<unsigned char>(bytes[i + k]));
      }
    }
    i += length;
  }
  return shown;
}

std::string quoted(std::string_view bytes, std::size_t count,
                   std::size_t shown) {
  std::string text = "\"";
  // The cut counts bytes and may split a character: of an "é" cut after its first byte, that byte
  // is no longer a valid sequence and shows as \xC3.
  const std::string_view part = bytes.substr(0, shown);
  for (std::size_t i = 0; i < part.size();) {
    const auto byte = static_cast<unsigned char>(part[i]);
    const auto [length, point] = sequenceAt(part, i);
    // The cases for single ASCII bytes fall through to the ++i at the end of the loop; the two
    // that may take several bytes advance \p i themselves and continue.
    if (byte == '\0') {
      text += "\\0";
    } else if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (length == 0 || isControl(point)) {
      // An invalid byte has length 0 but must still be shown and passed over, hence at least 1.
      for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k) {
        text += hexEscape(static_cast<unsigned char>(part[i + k]));
      }
      i += std::max<std::size_t>(length, 1);
      continue;
    } else {
      text.append(part.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  text += '"';
  if (count > part.size()) {
    text += kEllipsis;
  }
  return text;
}

std::size_t displayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) { // ASCII: one column
      ++width;
      ++i;
      continue;
    }
    const auto [length, point] = sequenceAt(utf8, i);
    if (length == 0) {
      ++width;
      ++i;
      continue;
    }
    width += widthOf(point);
    i += length;
  }
  return width;
}

std::string padded(std::string_view utf8, std::size_t width) {
  std::string text(utf8);
  const std::size_t used = displayWidth(utf8);
  if (used < width) {
    text.append(width - used, ' ');
  }
  return text;
}

std::string rightAligned(std::string_view text, std::size_t width) {
  const std::size_t used = displayWidth(text);
  // The sizes are unsigned: without the test, a text wider than \p width would ask for a huge
  // number of spaces.
  return std::string(width > used ? width - used : 0, ' ') + std::string(text);
}

std::string trimmedRight(std::string line) {
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  while (!text.empty() && space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string cutToWidth(std::string_view utf8, std::size_t width) {
  if (displayWidth(utf8) <= width) {
    return std::string(utf8);
  }
  std::string cut;
  std::size_t used = 0;
  // One column is kept for the "…". A wide character that does not fit is dropped whole, so the
  // result may be narrower than asked: "日本語" cut to 4 columns has room for 3 and becomes "日…", 3
  // columns.
  const std::size_t room = width == 0 ? 0 : width - 1; // for the "…"
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length =
        std::max<std::size_t>(utf8SequenceAt(utf8, i), 1);
    const std::size_t w = displayWidth(utf8.substr(i, length));
    if (used + w > room) {
      break;
    }
    cut.append(utf8.substr(i, length));
    used += w;
    i += length;
  }
  return width == 0 ? cut : cut + std::string(kEllipsis);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix compares unequal
  // instead of failing.
  return text.substr(0, prefix.size()) == prefix;
}

std::string brokenLines(std::string_view lead, std::string_view text,
                        std::string_view after, std::string_view before,
                        std::size_t width, std::size_t hanging) {
  std::string lines;
  std::string line(lead);
  // One column short of where the text goes on, as each piece is preceded by a space of its own.
  const std::string indent(displayWidth(lead) + hanging, ' ');
  bool begun = false; // whether the line holds a piece of the text
  for (std::size_t start = 0; start < text.size();) {
    // The piece runs to the next space it may be broken at.
    std::size_t end = start;
    // Spaces without a fitting neighbour are passed over and stay inside the piece. With "," in \p
    // after, "one, two three" gives the pieces "one," and "two three". The search starts past the
    // piece's first character, so a piece is never empty.
    for (end = text.find(' ', end + 1); end != std::string_view::npos;
         end = text.find(' ', end + 1)) {
      if (after.find(text[end - 1]) != std::string_view::npos ||
          (end + 1 < text.size() &&
           before.find(text[end + 1]) != std::string_view::npos)) {
        break;
      }
    }
    end = std::min(end, text.size());
    const std::string_view piece = text.substr(start, end - start);
    // The first piece stays beside the lead however wide it is, so no line holds the lead alone. A
    // piece wider than the room still goes out whole: with lead "x", width 9 and hanging 2, "two
    // three" follows four spaces and takes 13 columns.
    if (begun && displayWidth(line) + 1 + displayWidth(piece) > width) {
      lines += line + '\n';
      line = indent;
    }
    line += ' ';
    line += piece;
    begun = true;
    start = end + 1; // past the space broken at
  }
  return lines + line + '\n';
}

} // namespace viewer
