#include "traced_string/MovableString.h"

#include "traced_string/TraceLines.h"

#include "Counts.h"
#include "DetachedSlot.h"
#include "TraceOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace trace = traced_string::trace;
using traced_string::detachedSlot;
using traced_string::low16;
using traced_string::writeTrace;

namespace {

/// Writes the trace line of a member that must not throw: if the stream
/// throws on failure, the failure stays recorded in its state.
template <std::size_t N>
void writeTraceWithoutThrowing(const char (&line)[N]) noexcept {
  try {
    writeTrace(line);
  } catch (...) { // NOLINT(bugprone-empty-catch)
  }
}

} // namespace

char MovableString::sharedEmpty[1] = {'\0'};

MovableString::MovableString() {
  writeTrace(trace::kDefault);
  chars = new char[1];
  chars[0] = '\0';
}

MovableString::MovableString(const char *s) {
  writeTrace(trace::kFromCString);
  const std::uint16_t count = s == nullptr ? 0 : low16(std::strlen(s));
  chars = new char[std::size_t{count} + 1];
  std::copy_n(s, count, chars);
  chars[count] = '\0';
  charCount = count;
}

MovableString::MovableString(std::uint16_t n) {
  writeTrace(trace::kLength);
  chars = new char[std::size_t{n} + 1](); // () fills every position with NUL
  charCount = n;
}

MovableString::MovableString(const MovableString &other) {
  writeTrace(trace::kCopy);
  copyCharsFrom(other);
}

MovableString::MovableString(MovableString &&other) noexcept {
  writeTraceWithoutThrowing(trace::kMove);
  takeCharsFrom(other);
}

MovableString::~MovableString() {
  writeTraceWithoutThrowing(trace::kDestructor);
  releaseChars();
}

MovableString &MovableString::operator=(const MovableString &other) {
  writeTrace(trace::kAssignment);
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
  writeTraceWithoutThrowing(trace::kMoveAssignment);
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
  writeTrace(trace::kConcatenation);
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
  writeTrace(trace::kSubscript);
  if (chars == sharedEmpty) { // a write must not reach the shared buffer
    return detachedSlot();
  }
  return chars[positionOf(k)];
}

char MovableString::operator[](std::uint16_t k) const {
  writeTrace(trace::kConstSubscript);
  return chars[positionOf(k)];
}

std::ostream &operator<<(std::ostream &os, const MovableString &s) {
  // Stops at the first NUL, as for any C string, but never reads past the
  // characters even if the terminator's slot was overwritten.
  const char *const end = std::find(s.chars, s.chars + s.charCount, '\0');
  return os << std::string_view(s.chars,
                                static_cast<std::size_t>(end - s.chars));
}
