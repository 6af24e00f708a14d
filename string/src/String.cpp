#include "traced_string/String.h"

#include "traced_string/TraceLines.h"

#include "Announce.h"
#include "Counts.h"
#include "DetachedSlot.h"
#include "RunRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <ostream>
#include <string_view>

namespace trace = traced_string::trace;
namespace records = traced_string::records;
using records::Member;
using traced_string::announce;
using traced_string::charsOf;
using traced_string::detachedSlot;
using traced_string::low16;

// Each member takes its return address in its own body: that is where the
// caller called it, where the record's call stack starts.
String::String() {
  announce(trace::kDefault, [this, caller = TRACED_STRING_RETURN_ADDRESS()] {
    return records::built(Member::default_constructor, this, {}, caller);
  });
  chars = new char[1];
  chars[0] = '\0';
}

String::String(const char *s) {
  announce(trace::kFromCString,
           [this, s, caller = TRACED_STRING_RETURN_ADDRESS()] {
             return records::built(Member::constructor, this,
                                   traced_string::keptChars(s), caller);
           });
  const std::uint16_t count = s == nullptr ? 0 : low16(std::strlen(s));
  chars = new char[std::size_t{count} + 1];
  std::copy_n(s, count, chars);
  chars[count] = '\0';
  charCount = count;
}

String::String(std::uint16_t n) {
  static const char nuls[65536] = {}; // what the new String holds
  announce(trace::kLength, [this, n, caller = TRACED_STRING_RETURN_ADDRESS()] {
    return records::built(Member::length_constructor, this,
                          std::string_view(nuls, n), caller);
  });
  chars = new char[std::size_t{n} + 1](); // () fills every position with NUL
  charCount = n;
}

String::String(const String &other) {
  announce(trace::kCopy,
           [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
             return records::built(Member::copy_constructor, this,
                                   charsOf(other.chars, other.charCount),
                                   caller, &other);
           });
  copyCharsFrom(other);
}

String::~String() {
  // Nothing may leave a destructor: if the stream throws on failure, the
  // failure stays recorded in its state, and the buffer goes all the same.
  try {
    announce(trace::kDestructor,
             [this, caller = TRACED_STRING_RETURN_ADDRESS()] {
               records::Call call = records::called(
                   Member::destructor, this, charsOf(chars, charCount), caller);
               call.unwinding = std::uncaught_exceptions() > 0;
               return call;
             });
  } catch (...) { // NOLINT(bugprone-empty-catch)
  }
  delete[] chars;
  charCount = 0;
}

String &String::operator=(const String &other) {
  announce(trace::kAssignment,
           [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
             return records::assigned(Member::assignment, this,
                                      charsOf(other.chars, other.charCount),
                                      caller, &other);
           });
  if (&other == this) {
    return *this;
  }
  // The old buffer goes first; until the new one is in place this String is
  // empty and without a buffer, which is also what remains if the allocation
  // fails or a trace line throws during the copy.
  delete[] chars;
  chars = nullptr;
  charCount = 0;
  copyCharsFrom(other);
  return *this;
}

void String::copyCharsFrom(const String &other) {
  const std::uint16_t count = other.getCharCount();
  // The buffer becomes this String's only once it is complete: a trace line
  // that throws halfway through neither leaks it nor leaves a count that
  // covers characters never written.
  std::unique_ptr<char[]> copied(new char[std::size_t{count} + 1]);
  for (std::uint16_t i = 0; i < count; ++i) {
    copied[i] = other[i];
  }
  copied[count] = '\0';
  chars = copied.release();
  charCount = count;
}

String String::operator+(const String &other) const {
  announce(trace::kConcatenation, [this, &other,
                                   caller = TRACED_STRING_RETURN_ADDRESS()] {
    return records::concatenated(this, charsOf(chars, charCount), &other,
                                 charsOf(other.chars, other.charCount), caller);
  });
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
  announce(trace::kSubscript,
           [this, k, caller = TRACED_STRING_RETURN_ADDRESS()] {
             return records::subscripted(Member::subscript, this,
                                         charsOf(chars, charCount), k, caller);
           });
  if (chars == nullptr) { // an assignment failed: read as an empty String
    return detachedSlot();
  }
  return chars[positionOf(k)];
}

char String::operator[](std::uint16_t k) const {
  announce(trace::kConstSubscript,
           [this, k, caller = TRACED_STRING_RETURN_ADDRESS()] {
             return records::subscripted(Member::const_subscript, this,
                                         charsOf(chars, charCount), k, caller);
           });
  return chars == nullptr ? '\0' : chars[positionOf(k)];
}

std::ostream &operator<<(std::ostream &os, const String &s) {
  // Stops at the first NUL, as for any C string, but never reads past the
  // characters even if the terminator's slot was overwritten.
  const char *const end = std::find(s.chars, s.chars + s.charCount, '\0');
  return os << std::string_view(s.chars,
                                static_cast<std::size_t>(end - s.chars));
}
