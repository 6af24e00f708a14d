// String: a length-counted character string that owns its heap buffer and
// announces every constructor, its destructor and each of its operators.
//
// Each of those members first writes a fixed GBK-encoded trace line (see
// TraceLines.h) to std::cout, so that a program using String prints the
// whole lifecycle of its objects: which member ran, how often, in which order.
//
// A trace line goes out as its exact bytes, unformatted: the stream's width,
// fill and flags neither pad it nor are used up by it, so a width set before
// an expression still applies to the String inserted after it. No member
// flushes std::cout while main runs. Strings may live outside main (at
// namespace scope, as function-local statics, destroyed during exit): their
// trace is written in order, whether or not the file that defines them
// includes <iostream>, and even if the program turned off the standard
// streams' synchronisation with stdio; a trace line written after the
// streams' last flush at exit is flushed at once.
//
// When the environment variable TRACED_STRING_EVENTS names a file, each
// trace line also appends a record to it, saying which String the line is
// about (docs/run-records.md in the source tree).
//
// A String holds at most 65535 characters. Its buffer has getCharCount() + 1
// chars; the last of them, the terminator's slot, is NUL after every
// constructor and after every assignment from another String (assigning a
// String to itself changes nothing, not even that slot). Characters may be
// any char value, NUL included. Copies are deep: no two Strings ever share a
// buffer.
//
// Failures: members that allocate let std::bad_alloc through to the caller.
// If std::cout throws on failure (its exceptions() mask has badbit set and
// the output refuses a write), a member other than the destructor lets the
// exception through; without that mask the stream only records the failure
// in its state. Either way nothing leaks, no buffer is released twice and
// every String involved stays valid. The destructor never throws and always
// releases the buffer.
//
// A known defect of libstdc++ 12 (not of libc++): when std::cout has
// std::unitbuf set, its exceptions() mask includes badbit, and flushing its
// output fails (standard output is /dev/full, say), the standard library's
// own ostream::sentry throws from its destructor, which is noexcept, so
// std::terminate is called from whichever member writes a trace line, the
// destructor included. Any write to std::cout in that state does the same;
// avoid the combination of unitbuf and the badbit exception mask there.
//
// String has no move operations on purpose: every copy goes through the copy
// constructor and every assignment through operator=, each with its trace,
// so the trace is the same under every compiler and optimisation level.
#ifndef TRACED_STRING_STRING_H
#define TRACED_STRING_STRING_H

#include <cstdint>
#include <iosfwd>

class String {
public:
  /// Builds an empty String (a one-char buffer holding the terminator).
  /// Trace: "默认构造函数".
  String();

  /// Copies the characters of the NUL-terminated string \p s. A length
  /// beyond 65535 keeps its low 16 bits, and that many leading characters
  /// are copied. A null \p s gives an empty String. Trace: "构造函数".
  // Not explicit: a string literal is meant to convert to a String.
  // cppcheck-suppress noExplicitConstructor
  String(const char *s);

  /// Makes an independent copy of \p other, reading each character through
  /// other's constant subscript. Trace: "复制构造函数执行...", then one
  /// "operator[]const执行" per character. If one of those lines throws, the
  /// new buffer is released before the exception leaves.
  String(const String &other);

  /// Releases the buffer. Trace: "析构函数执行...". Never throws: if writing
  /// the trace line fails, the stream records it and the buffer is released
  /// all the same.
  ~String();

  /// Replaces the contents with a copy of \p other. The old buffer is
  /// released before the new one is allocated. Self-assignment changes
  /// nothing. Trace: "operator=执行...", then, unless \p other is this very
  /// String, one "operator[]const执行" per character of \p other.
  ///
  /// If the allocation fails, or a trace line throws while the characters
  /// are copied, the exception reaches the caller and this String is left
  /// empty and without a buffer. It still behaves as an empty String in
  /// every member: it can be subscripted, assigned to, copied, concatenated,
  /// printed and destroyed.
  String &operator=(const String &other);

  /// Returns a new String holding this String's characters followed by those
  /// of \p other; neither operand changes. The characters are gathered in a
  /// working String whose count is the total, kept to its low 16 bits, and
  /// the result is a copy of it. A total beyond 65535 therefore yields only
  /// the first (total - 65536) characters of the concatenation.
  ///
  /// Trace, for a characters on the left and b on the right (a + b <= 65535):
  /// "operator+执行...", the working String's
  /// "带一个无符号短整型参数的构造函数", a times "operator[]执行", b times
  /// "operator[]const执行" then "operator[]执行", one "operator[]执行" for the
  /// terminator, the copy's trace for a + b characters, and the working
  /// String's "析构函数执行...": 5 + 2a + 3b lines. With a larger total the
  /// filling stops once the working String is full, so fewer characters are
  /// traced.
  String operator+(const String &other) const;

  /// Returns a reference to the char at offset \p k. Offset getCharCount()
  /// selects the terminator's slot; a larger offset selects the last
  /// character, or the terminator's slot of an empty String. Writing a
  /// non-NUL char into the terminator's slot is allowed; insertion into a
  /// stream still prints at most getCharCount() characters.
  ///
  /// On a String left without a buffer by a failed assignment, returns a
  /// reference to a char outside every String that reads NUL at each call;
  /// a write through it changes no String. Trace: "operator[]执行".
  char &operator[](std::uint16_t k);

  /// Returns the char at offset \p k, selected as by the non-constant form;
  /// NUL on a String left without a buffer. Trace: "operator[]const执行".
  char operator[](std::uint16_t k) const;

  /// Returns the number of characters, not counting the terminator.
  /// Writes no trace.
  std::uint16_t getCharCount() const { return charCount; }

  /// Inserts the characters of \p s into \p os up to the first NUL, and at
  /// most getCharCount() of them, honouring the stream's width, fill and
  /// adjustment as for any character string. Writes no trace.
  friend std::ostream &operator<<(std::ostream &os, const String &s);

private:
  /// Builds a String of \p n NUL characters; the working String of
  /// operator+. Trace: "带一个无符号短整型参数的构造函数".
  explicit String(std::uint16_t n);

  /// Maps an offset to a position in the buffer, as both subscripts do.
  std::uint16_t positionOf(std::uint16_t k) const;

  /// Gives this String, which owns no buffer, a new buffer holding a copy of
  /// \p other's characters, read through other's constant subscript. If the
  /// allocation or a trace line throws, this String is left as it was.
  void copyCharsFrom(const String &other);

  std::uint16_t charCount = 0; ///< Characters held, not the terminator.
  /// Owned buffer of charCount + 1 chars; null only after a failed
  /// assignment, with charCount 0.
  char *chars = nullptr;
};

#endif // TRACED_STRING_STRING_H
