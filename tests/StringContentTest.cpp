// What a String holds and prints: counts, characters, the terminator's slot,
// clamped subscripts, 16-bit counts and stream insertion.
#include "TraceCapture.h"

#include <traced_string/String.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <ios>
#include <sstream>
#include <string>

namespace {

// Everything a String shows: its count, its characters and what it prints.
struct Contents {
  // At most 65535, while chars may hold NULs. printed can be shorter than chars, since insertion
  // stops at a NUL: "a\0c" prints "a".
  std::uint16_t count;
  std::string chars;
  std::string printed;
};

bool operator==(const Contents &x, const Contents &y) {
  return x.count == y.count && x.chars == y.chars && x.printed == y.printed;
}

// Used by GoogleTest when a comparison fails. It gives sizes and not the text, which can be 65535
// characters long here, so two values that differ only in their characters look alike.
std::ostream &operator<<(std::ostream &os, const Contents &c) {
  return os << "{count " << c.count << ", " << c.chars.size()
            << " chars, prints " << c.printed.size() << " chars}";
}

std::string printed(const String &s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

// Reads the characters and the terminator's slot through the constant
// subscript.
Contents contentsOf(const String &s) {
  std::string chars;
  // i cannot wrap round: the count is at most 65535, and the loop ends when i reaches it.
  for (std::uint16_t i = 0; i < s.getCharCount(); ++i) {
    chars += s[i];
  }
  // Fails for a String whose terminator has been overwritten, so tests that overwrite it look at
  // printed() and getCharCount() instead.
  EXPECT_EQ(s[s.getCharCount()], '\0') << "terminator's slot";
  return {s.getCharCount(), chars, printed(s)};
}

// Suits text without NULs, as it expects the printed form to equal the characters. Callers pass
// the length already cut to 16 bits.
Contents plain(const std::string &text) {
  return {static_cast<std::uint16_t>(text.size()), text, text};
}

// The trace lines are checked elsewhere; here they are only kept out of the
// test's output.
class StringContentTest : public ::testing::Test {
protected:
  TraceCapture capture;
};

TEST_F(StringContentTest, DefaultStringAndNullCStringAreEmptyAndPrintNothing) {
  const String byDefault;
  const String fromNull(nullptr);
  EXPECT_EQ(contentsOf(byDefault), plain(""));
  EXPECT_EQ(contentsOf(fromNull), plain(""));
}

TEST_F(StringContentTest, CStringIsCopied) {
  char text[] = "aaa";
  const String s(text);
  text[0] = 'x';
  EXPECT_EQ(contentsOf(s), plain("aaa"));
}

TEST_F(StringContentTest, LongCStringKeepsLow16BitsOfItsLength) {
  const struct {
    std::size_t length;
    std::size_t kept;
  } cases[] = {{65535, 65535}, {65536, 0}, {70000, 4464}};
  // The length is kept modulo 65536: 65536 leaves 0, and 70000 - 65536 leaves 4464.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    // The temporary std::string lives until the end of this declaration, so its pointer is valid
    // while the constructor copies.
    const String s(std::string(c.length, 'x').c_str());
    EXPECT_EQ(contentsOf(s), plain(std::string(c.kept, 'x')));
  }
}

TEST_F(StringContentTest, CopyIsDeepAndKeepsCharactersAfterNul) {
  String original("abc");
  original[1] = '\0';
  String copy(original);
  copy[0] = 'z';
  // The length 3 is given because a plain literal would end at the NUL. The outer parentheses keep
  // the macro from splitting the braces at their commas.
  EXPECT_EQ(contentsOf(original), (Contents{3, std::string("a\0c", 3), "a"}));
  EXPECT_EQ(contentsOf(copy), (Contents{3, std::string("z\0c", 3), "z"}));
}

TEST_F(StringContentTest, AssignmentReplacesContentsWithIndependentCopy) {
  String target("a much longer string");
  String source("abc");
  target = source;
  source[0] = 'z';
  EXPECT_EQ(contentsOf(source), plain("zbc"));
  EXPECT_EQ(contentsOf(target), plain("abc"));
  target = String();
  EXPECT_EQ(contentsOf(target), plain(""));
}

TEST_F(StringContentTest, SelfAssignmentChangesNothing) {
  String s("abc");
  const String &same = s;
  s = same;
  EXPECT_EQ(contentsOf(s), plain("abc"));
}

TEST_F(StringContentTest, AssignmentResultIsTheTarget) {
  String a;
  String b;
  const String c("abc");
  (a = b) = c;
  // Holds only if a = b yields a itself; a returned copy would take "abc" and leave a empty.
  EXPECT_EQ(contentsOf(a), plain("abc"));
  EXPECT_EQ(contentsOf(b), plain(""));
}

TEST_F(StringContentTest, SubscriptSelectsPositionOrClampsBeyondTerminator) {
  const String s("abc");
  const struct {
    std::uint16_t offset;
    char selected;
  } cases[] = {{0, 'a'}, {2, 'c'}, {3, '\0'}, {4, 'c'}, {65535, 'c'}};
  // Offset 3, the count, is the terminator's slot. From 4 on the subscript falls back to the last
  // character, not to the terminator.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(s[c.offset], c.selected);
  }
}

TEST_F(StringContentTest, WritingBeyondTerminatorChangesLastCharacter) {
  String s("abc");
  s[9] = 'z';
  EXPECT_EQ(contentsOf(s), plain("abz"));
}

TEST_F(StringContentTest, SubscriptOfEmptyStringSelectsTerminatorSlot) {
  String s;
  const std::uint16_t offsets[] = {0, 1, 65535};
  for (const std::uint16_t offset : offsets) {
    SCOPED_TRACE(offset);
    // With no last character to fall back to, the three offsets all reach slot 0, and the count
    // stays 0.
    s[offset] = 'x';
    EXPECT_EQ(s.getCharCount(), 0);
    EXPECT_EQ(printed(s), "");
    EXPECT_EQ(static_cast<const String &>(s)[0], 'x');
  }
}

TEST_F(StringContentTest, ConcatenationJoinsWithoutChangingOperands) {
  const String left("aaa");
  const String right("bbb");
  EXPECT_EQ(contentsOf(left + right), plain("aaabbb"));
  EXPECT_EQ(contentsOf(left + left), plain("aaaaaa"));
  EXPECT_EQ(contentsOf(String() + String()), plain(""));
  EXPECT_EQ(contentsOf(left), plain("aaa"));
  EXPECT_EQ(contentsOf(right), plain("bbb"));
}

TEST_F(StringContentTest, ConcatenationBeyond65535KeepsLeadingCharacters) {
  const struct {
    std::size_t a;
    std::size_t b;
    std::size_t kept;
  } cases[] = {{65535, 1, 0}, {40000, 30000, 4464}, {3, 65535, 2}};
  // The sum is kept modulo 65536: 40000 + 30000 leaves 4464, and 3 + 65535 = 65538 leaves 2, fewer
  // than the left operand has. What is kept comes from the left in all three cases, hence the
  // expected 'a's.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
    const String left(std::string(c.a, 'a').c_str());
    const String right(std::string(c.b, 'b').c_str());
    EXPECT_EQ(contentsOf(left + right), plain(std::string(c.kept, 'a')));
  }
}

TEST_F(StringContentTest,
       InsertionStopsAtCountWhenTerminatorSlotIsOverwritten) {
  String s("abc");
  s[3] = 'x';
  EXPECT_EQ(printed(s), "abc");
  EXPECT_EQ(s.getCharCount(), 3);
  // The copy has its terminator again, which contentsOf checks.
  EXPECT_EQ(contentsOf(String(s)), plain("abc"));
}

TEST_F(StringContentTest, InsertionHonoursWidthFillAndAdjustment) {
  String overwritten("abc");
  overwritten[3] = 'x';
  const String empty;
  const struct {
    // A reference, because a copy would get a new terminator and the cases would no longer test an
    // overwritten one.
    const String &s;
    int width;
    std::ios_base::fmtflags adjust;
    const char *expected;
  } cases[] = {
      {overwritten, 6, std::ios_base::right, "...abc"},
      {overwritten, 6, std::ios_base::left, "abc..."},
      {overwritten, 2, std::ios_base::right, "abc"},
      {empty, 0, std::ios_base::right, ""},
      {empty, 2, std::ios_base::left, ".."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    std::ostringstream out;
    out << std::setfill('.') << std::setw(c.width);
    out.setf(c.adjust, std::ios_base::adjustfield);
    // The '|' follows unpadded, which shows that the String used the width up. A width of 2 does
    // not shorten "abc".
    out << c.s << '|';
    EXPECT_EQ(out.str(), std::string(c.expected) + '|')
        << "width resets after use";
  }
}

} // namespace
