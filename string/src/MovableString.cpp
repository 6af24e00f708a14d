#include "traced_string/MovableString.h"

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

namespace {

/// The type every record of these members names.
constexpr records::Type kType = records::Type::movableString;

} // namespace

char MovableString::sharedEmpty[1] = {'\0'};

// Each member takes its return address in its own body: that is where the
// caller called it, where the record's call stack starts. The members that
// must not throw catch what the trace line's stream throws: the failure
// stays recorded in its state. (Making a record never throws.)

MovableString::MovableString() {
  announce(
      trace::kDefault,
      [this, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::built(Member::default_constructor, this, {}, caller);
      },
      kType);
  chars = new char[1];
  chars[0] = '\0';
}

MovableString::MovableString(const char *s) {
  announce(
      trace::kFromCString,
      [this, s, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::built(Member::constructor, this,
                              traced_string::keptChars(s), caller);
      },
      kType);
  const std::uint16_t count = s == nullptr ? 0 : low16(std::strlen(s));
  chars = new char[std::size_t{count} + 1];
  std::copy_n(s, count, chars);
  chars[count] = '\0';
  charCount = count;
}

MovableString::MovableString(std::uint16_t n) {
  static const char nuls[65536] = {}; // what the new object holds
  announce(
      trace::kLength,
      [this, n, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::built(Member::length_constructor, this,
                              std::string_view(nuls, n), caller);
      },
      kType);
  chars = new char[std::size_t{n} + 1](); // () fills every position with NUL
  charCount = n;
}

MovableString::MovableString(const MovableString &other) {
  announce(
      trace::kCopy,
      [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::built(Member::copy_constructor, this,
                              charsOf(other.chars, other.charCount), caller,
                              &other);
      },
      kType);
  copyCharsFrom(other);
}

MovableString::MovableString(MovableString &&other) noexcept {
  try {
    announce(
        trace::kMove,
        [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
          return records::built(Member::move_constructor, this,
                                charsOf(other.chars, other.charCount), caller,
                                &other);
        },
        kType);
  } catch (...) { // NOLINT(bugprone-empty-catch)
  }
  takeCharsFrom(other);
}

MovableString::~MovableString() {
  try {
    announce(
        trace::kDestructor,
        [this, caller = TRACED_STRING_RETURN_ADDRESS()] {
          records::Call call = records::called(
              Member::destructor, this, charsOf(chars, charCount), caller);
          call.unwinding = std::uncaught_exceptions() > 0;
          return call;
        },
        kType);
  } catch (...) { // NOLINT(bugprone-empty-catch)
  }
  releaseChars();
}

MovableString &MovableString::operator=(const MovableString &other) {
  announce(
      trace::kAssignment,
      [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::assigned(Member::assignment, this,
                                 charsOf(other.chars, other.charCount), caller,
                                 &other);
      },
      kType);
  if (&other == this) {
    return *this;
  }
  // The old buffer goes first; until the new one is in place this object
  // holds the shared empty buffer, which is also what remains if the
  // allocation fails or a trace line throws during the copy.
  releaseChars();
  copyCharsFrom(other);
  return *this;
}

MovableString &MovableString::operator=(MovableString &&other) noexcept {
  // The record gives what this object holds once the call is done: other's
  // characters, or, moved into itself, its own.
  try {
    announce(
        trace::kMoveAssignment,
        [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
          return records::assigned(Member::move_assignment, this,
                                   charsOf(other.chars, other.charCount),
                                   caller, &other);
        },
        kType);
  } catch (...) { // NOLINT(bugprone-empty-catch)
  }
  if (&other == this) {
    return *this;
  }
  releaseChars();
  takeCharsFrom(other);
  return *this;
}

void MovableString::copyCharsFrom(const MovableString &other) {
  const std::uint16_t count = other.getCharCount();
  // The buffer becomes this object's only once it is complete: a trace line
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

void MovableString::takeCharsFrom(MovableString &other) noexcept {
  chars = other.chars;
  charCount = other.charCount;
  other.chars = sharedEmpty;
  other.charCount = 0;
}

void MovableString::releaseChars() noexcept {
  if (chars != sharedEmpty) {
    delete[] chars;
  }
  chars = sharedEmpty;
  charCount = 0;
}

MovableString MovableString::operator+(const MovableString &other) const {
  announce(
      trace::kConcatenation,
      [this, &other, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::concatenated(this, charsOf(chars, charCount), &other,
                                     charsOf(other.chars, other.charCount),
                                     caller);
      },
      kType);
  const std::size_t total = std::size_t{charCount} + other.getCharCount();
  MovableString working(low16(total));
  // Both loops also stop once the working object is full, which only happens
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
  // An explicit copy from an lvalue: the result is built by the copy
  // constructor, as String's is, not moved out of the working object.
  return MovableString(working);
}

std::uint16_t MovableString::positionOf(std::uint16_t k) const {
  if (k <= charCount) {
    return k;
  }
  // Beyond the terminator: the last character, or, in an empty object, the
  // terminator's slot, since there is no character before it.
  return charCount == 0 ? 0 : static_cast<std::uint16_t>(charCount - 1);
}

char &MovableString::operator[](std::uint16_t k) {
  announce(
      trace::kSubscript,
      [this, k, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::subscripted(Member::subscript, this,
                                    charsOf(chars, charCount), k, caller);
      },
      kType);
  if (chars == sharedEmpty) { // a write must not reach the shared buffer
    return detachedSlot();
  }
  return chars[positionOf(k)];
}

char MovableString::operator[](std::uint16_t k) const {
  announce(
      trace::kConstSubscript,
      [this, k, caller = TRACED_STRING_RETURN_ADDRESS()] {
        return records::subscripted(Member::const_subscript, this,
                                    charsOf(chars, charCount), k, caller);
      },
      kType);
  return chars[positionOf(k)];
}

std::ostream &operator<<(std::ostream &os, const MovableString &s) {
  // Stops at the first NUL, as for any C string, but never reads past the
  // characters even if the terminator's slot was overwritten.
  const char *const end = std::find(s.chars, s.chars + s.charCount, '\0');
  return os << std::string_view(s.chars,
                                static_cast<std::size_t>(end - s.chars));
}
