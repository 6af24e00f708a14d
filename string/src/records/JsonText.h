// The pieces of JSON that the records are written with: byte strings,
// numbers and addresses, appended to a line or written in place.
#ifndef TRACED_STRING_RECORDS_JSONTEXT_H
#define TRACED_STRING_RECORDS_JSONTEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace traced_string::records {

/// Appends \p bytes as a JSON string. Each byte becomes one character with
/// the byte's value (0xB9 is written \u00b9), so that any byte, NUL and
/// GBK included, survives the trip through a JSON reader.
void appendChars(std::string &out, std::string_view bytes);

/// Writes \p n in base \p Base (10 or 16), without leading zeros, at
/// \p out; gives the end of what it wrote.
template <unsigned Base> char *putDigits(char *out, std::uintptr_t n) {
  static const char digits[] = "0123456789abcdef";
  char reversed[3 * sizeof n];
  char *first = std::end(reversed);
  do {
    *--first = digits[n % Base];
    n /= Base;
  } while (n != 0);
  return std::copy(first, std::end(reversed), out);
}

/// Writes \p text at \p out; gives the end of what it wrote.
inline char *putText(char *out, std::string_view text) {
  return out + text.copy(out, text.size());
}

/// The longest address as put by putAddress: "0x" and 16 digits, quoted.
constexpr std::size_t kAddressText = 2 * sizeof(std::uintptr_t) + 4;

/// Writes an address as a JSON string: "0x3588".
inline char *putAddress(char *out, std::uintptr_t address) {
  return putText(putDigits<16>(putText(out, "\"0x"), address), "\"");
}

/// Appends \p n in base \p Base (10 or 16), without leading zeros.
template <unsigned Base> void appendDigits(std::string &out, std::uintptr_t n) {
  char text[3 * sizeof n];
  out.append(text, putDigits<Base>(text, n));
}

/// Appends ,"key":n.
void appendNumber(std::string &out, std::string_view key, std::uintptr_t n);

/// Appends an address as a JSON string: "0x3588".
void appendAddress(std::string &out, std::uintptr_t address);

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_JSONTEXT_H
