#include "traced_string/String.h"

#include "traced_string/TraceLines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string_view>

namespace trace = traced_string::trace;

namespace {

/// Keeps the low 16 bits of a wider count: the rule for every count stored
/// in a String or passed as a 16-bit argument.
std::uint16_t low16(std::size_t n) { return static_cast<std::uint16_t>(n); }

} // namespace

String::String() {
  std::cout << trace::kDefault;
  chars = new char[1];
  chars[0] = '\0';
}

String::String(const char *s) {
  std::cout << trace::kFromCString;
  const std::uint16_t count = s == nullptr ? 0 : low16(std::strlen(s));
  chars = new char[count + 1];
  std::copy_n(s, count, chars);
  chars[count] = '\0';
  charCount = count;
}

String::String(std::uint16_t n) {
  std::cout << trace::kLength;
  chars = new char[n + 1](); // () fills every position with NUL
  charCount = n;
}

String::String(const String &other) {
  std::cout << trace::kCopy;
  copyCharsFrom(other);
}

String::~String() {
  std::cout << trace::kDestructor;
  delete[] chars;
  charCount = 0;
}

String &String::operator=(const String &other) {
  std::cout << trace::kAssignment;
  if (&other == this) {
    return *this;
  }
  // The old buffer goes first; until the new one is in place this String is
  // empty, which is also what remains if that allocation fails.
  delete[] chars;
  chars = nullptr;
  charCount = 0;
  copyCharsFrom(other);
  return *this;
}

void String::copyCharsFrom(const String &other) {
  const std::uint16_t count = other.getCharCount();
  chars = new char[count + 1];
  charCount = count;
  for (std::uint16_t i = 0; i < charCount; ++i) {
    chars[i] = other[i];
  }
  chars[charCount] = '\0';
}

String String::operator+(const String &other) const {
  std::cout << trace::kConcatenation;
  const std::size_t total = std::size_t{charCount} + other.getCharCount();
  String working(low16(total));
  // Both loops also stop once the working String is full, which only happens
  // when the total did not fit in 16 bits.
  std::uint16_t i = 0;
  for (; i < charCount && i < working.charCount; ++i) {
    working[i] = chars[i];
  }
  for (std::uint16_t j = 0; j < other.getCharCount() && i < working.charCount;
       ++j, ++i) {
    const char c = other[j];
    working[i] = c;
  }
  working[working.charCount] = '\0'; // the terminator's slot
  // An explicit copy, so that no compiler can elide it: the result is always
  // built by the copy constructor, and the working String is destroyed after.
  return String(working);
}

std::uint16_t String::positionOf(std::uint16_t k) const {
  if (k <= charCount) {
    return k;
  }
  // Beyond the terminator: the last character, or, in an empty String, the
  // terminator's slot, since there is no character before it.
  return charCount == 0 ? 0 : static_cast<std::uint16_t>(charCount - 1);
}

char &String::operator[](std::uint16_t k) {
  std::cout << trace::kSubscript;
  return chars[positionOf(k)];
}

char String::operator[](std::uint16_t k) const {
  std::cout << trace::kConstSubscript;
  return chars[positionOf(k)];
}

std::ostream &operator<<(std::ostream &os, const String &s) {
  // Stops at the first NUL, as for any C string, but never reads past the
  // characters even if the terminator's slot was overwritten.
  const char *const end = std::find(s.chars, s.chars + s.charCount, '\0');
  return os << std::string_view(s.chars,
                                static_cast<std::size_t>(end - s.chars));
}
