// MovableString: a String that can also be moved. It has String's storage
// rules, String's members with the same trace lines, and a move constructor
// and a move assignment, each announcing itself with a trace line of its own
// (see TraceLines.h), so that a program shows where an object is moved
// rather than copied.
//
// Everything String.h says of String's members holds for MovableString's:
// which line each writes, when and how often; the 16-bit counts; the
// terminator's slot; the stream's formatting; copies that are deep and never
// elided inside operator+; failures (std::bad_alloc, and a stream that throws,
// reach the caller, and nothing leaks). The differences:
//
// - The move members take the other object's buffer instead of copying it,
//   allocate nothing and are noexcept, so that a growing std::vector moves
//   its MovableStrings instead of copying them. Like the destructor, they
//   never throw: if writing the trace line fails, the stream records it and
//   the move goes on.
//
// - A moved-from MovableString holds the shared empty buffer: a single NUL
//   char, common to every MovableString in that state, which no member
//   writes and the destructor never releases. Such an object is an empty
//   MovableString (count 0, an empty C string) that can be subscripted,
//   copied, concatenated, printed, assigned to, moved and destroyed. Its
//   non-constant subscript returns a char outside every object, reset to NUL
//   at each call, so that the shared buffer stays NUL: a write through it
//   changes no object. A copy assignment whose allocation or trace fails leaves
//   the target in the same state (where a String is left without a buffer),
//   so a MovableString always has a buffer of getCharCount() + 1 chars.
//
// - Its run records, when TRACED_STRING_EVENTS names a file, are String's
//   with the field "type":"MovableString", and name the two move members.
//   A move's record names the object moved from as its "other".
#ifndef TRACED_STRING_MOVABLESTRING_H
#define TRACED_STRING_MOVABLESTRING_H

#include <cstdint>
#include <iosfwd>

class MovableString {
public:
  /// Builds an empty MovableString (a one-char buffer holding the
  /// terminator). Trace: "默认构造函数".
  MovableString();

  /// Copies the characters of the NUL-terminated string \p s, keeping the low
  /// 16 bits of its length; a null \p s gives an empty MovableString.
  /// Trace: "构造函数".
  // Not explicit: a string literal is meant to convert to a MovableString.
  // cppcheck-suppress noExplicitConstructor
  MovableString(const char *s);

  /// Makes an independent copy of \p other, reading each character through
  /// other's constant subscript. Trace: "复制构造函数执行...", then one
  /// "operator[]const执行" per character.
  MovableString(const MovableString &other);

  /// Takes \p other's buffer and count; \p other is left holding the shared
  /// empty buffer. Allocates nothing. Trace: "移动构造函数执行...", first.
  MovableString(MovableString &&other) noexcept;

  /// Releases the buffer, unless it is the shared empty one.
  /// Trace: "析构函数执行...". Never throws.
  ~MovableString();

  /// Replaces the contents with a copy of \p other, releasing the old buffer
  /// before the new one is allocated. Self-assignment changes nothing.
  /// Trace: "operator=执行...", then, unless \p other is this very object,
  /// one "operator[]const执行" per character of \p other.
  MovableString &operator=(const MovableString &other);

  /// Releases the old buffer (unless it is the shared empty one) and takes
  /// \p other's; \p other is left holding the shared empty buffer. Moving an
  /// object into itself changes nothing. Allocates nothing.
  /// Trace: "移动赋值执行...", first, on every call.
  MovableString &operator=(MovableString &&other) noexcept;

  /// Returns a new MovableString holding this one's characters followed by
  /// those of \p other, built and traced exactly as String's operator+ does
  /// (5 + 2a + 3b lines): the result is a copy of the working MovableString,
  /// never a move of it.
  MovableString operator+(const MovableString &other) const;

  /// Returns a reference to the char at offset \p k, selected as String's
  /// subscript selects it. Trace: "operator[]执行".
  char &operator[](std::uint16_t k);

  /// Returns the char at offset \p k, selected as by the non-constant form.
  /// Trace: "operator[]const执行".
  char operator[](std::uint16_t k) const;

  /// Returns the number of characters, not counting the terminator.
  /// Writes no trace.
  std::uint16_t getCharCount() const { return charCount; }

  /// Inserts the characters of \p s into \p os up to the first NUL, and at
  /// most getCharCount() of them, honouring the stream's width, fill and
  /// adjustment as for any character string. Writes no trace.
  friend std::ostream &operator<<(std::ostream &os, const MovableString &s);

private:
  /// Builds a MovableString of \p n NUL characters; the working object of
  /// operator+. Trace: "带一个无符号短整型参数的构造函数".
  explicit MovableString(std::uint16_t n);

  /// Maps an offset to a position in the buffer, as both subscripts do.
  std::uint16_t positionOf(std::uint16_t k) const;

  /// Gives this MovableString, which holds the shared empty buffer, a new
  /// buffer holding a copy of \p other's characters, read through other's
  /// constant subscript. If the allocation or a trace line throws, this
  /// MovableString is left as it was.
  void copyCharsFrom(const MovableString &other);

  /// Takes \p other's buffer and count, leaving \p other the shared empty
  /// buffer. This MovableString must hold the shared empty buffer.
  void takeCharsFrom(MovableString &other) noexcept;

  /// Releases the buffer, unless it is the shared empty one, and holds the
  /// shared empty buffer.
  void releaseChars() noexcept;

  /// The shared empty buffer: one NUL char, never written, never released.
  static char sharedEmpty[1];

  std::uint16_t charCount = 0; ///< Characters held, not the terminator.
  /// Buffer of charCount + 1 chars: this object's own on the heap, or the
  /// shared empty one. Never null.
  char *chars = sharedEmpty;
};

#endif // TRACED_STRING_MOVABLESTRING_H
