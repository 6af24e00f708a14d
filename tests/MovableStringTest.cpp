// MovableString: String's trace lines for String's members, the two move
// members' own lines, what a moved-from object holds, and moves where the
// standard library chooses between moving and copying.
#include "ExpectedTrace.h"
#include "TraceCapture.h"

#include <traced_string/MovableString.h>
#include <traced_string/TraceLines.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <ios>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What lets std::vector move its elements when it grows.
static_assert(std::is_nothrow_move_constructible_v<MovableString>);
static_assert(std::is_nothrow_move_assignable_v<MovableString>);

namespace {

namespace trace = traced_string::trace;
using expected_trace::Lines;
using expected_trace::withConstReads;

/// \p first followed by \p then.
Lines followedBy(Lines first, const Lines &then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

/// The bytes of \p text in hexadecimal, "D2 C6 ...", for a comparison that
/// does not go through the escapes of TraceLines.h.
std::string hexBytes(const std::string &text) {
  std::ostringstream hex;
  hex << std::hex << std::uppercase << std::setfill('0');
  for (const char c : text) {
    hex << (hex.tellp() == 0 ? "" : " ") << std::setw(2)
        << static_cast<unsigned>(static_cast<unsigned char>(c));
  }
  return hex.str();
}

/// What \p s holds, read through its constant subscript up to and including
/// the terminator's slot, and what it prints.
std::string heldAndPrinted(const MovableString &s) {
  std::string held;
  for (std::uint16_t i = 0; i <= s.getCharCount(); ++i) {
    const char c = s[i];
    held += c == '\0' ? '0' : c;
  }
  std::ostringstream out;
  out << s;
  return held + " prints \"" + out.str() + "\"";
}

class MovableStringTest : public ::testing::Test {
protected:
  TraceCapture capture;
};

TEST_F(MovableStringTest, MoveMembersWriteTheirLinesAsTheseBytes) {
  MovableString source("abc");
  MovableString target("xy");
  capture.takeText();

  MovableString moved(std::move(source));
  EXPECT_EQ(hexBytes(capture.takeText()), "D2 C6 B6 AF B9 B9 D4 EC BA AF CA "
                                          "FD D6 B4 D0 D0 2E 2E 2E 0A");
  target = std::move(moved);
  EXPECT_EQ(hexBytes(capture.takeText()),
            "D2 C6 B6 AF B8 B3 D6 B5 D6 B4 D0 D0 2E 2E 2E 0A");
}

// Each member runs on "abc" and "xy", made before the trace is taken.
TEST_F(MovableStringTest, EachMemberWritesItsLinesOnly) {
  using Member = void (*)(MovableString & abc, MovableString & xy);
  const struct {
    const char *what;
    Member run;
    Lines lines;
  } cases[] = {
      {"default constructor, destructor",
       [](MovableString &, MovableString &) { const MovableString s; },
       {trace::kDefault, trace::kDestructor}},
      {"constructor from a C string",
       [](MovableString &, MovableString &) { const MovableString s("abc"); },
       {trace::kFromCString, trace::kDestructor}},
      {"copy constructor",
       [](MovableString &abc, MovableString &) {
         // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
         const MovableString s(abc);
       },
       followedBy(withConstReads(trace::kCopy, 3), {trace::kDestructor})},
      {"assignment", [](MovableString &abc, MovableString &xy) { xy = abc; },
       withConstReads(trace::kAssignment, 3)},
      {"self-assignment",
       [](MovableString &abc, MovableString &) {
         const MovableString &same = abc;
         abc = same;
       },
       {trace::kAssignment}},
      {"subscripts",
       [](MovableString &abc, MovableString &) {
         abc[1] = std::as_const(abc)[0];
       },
       {trace::kConstSubscript, trace::kSubscript}},
      {"count and insertion",
       [](MovableString &abc, MovableString &) {
         std::ostringstream out;
         out << abc << abc.getCharCount();
       },
       {}},
      {"concatenation",
       [](MovableString &abc, MovableString &xy) {
         const MovableString s = abc + xy;
       },
       followedBy(expected_trace::concatenation(3, 2), {trace::kDestructor})},
      {"move constructor",
       [](MovableString &abc, MovableString &) {
         const MovableString s(std::move(abc));
       },
       {trace::kMove, trace::kDestructor}},
      {"move assignment",
       [](MovableString &abc, MovableString &xy) { xy = std::move(abc); },
       {trace::kMoveAssignment}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MovableString abc("abc");
    MovableString xy("xy");
    capture.takeLines();
    c.run(abc, xy);
    EXPECT_EQ(capture.takeLines(), c.lines);
  }
}

// NOLINTBEGIN(bugprone-use-after-move): what a moved-from object holds is
// the subject here.
TEST_F(MovableStringTest, MovesTakeTheBufferAndLeaveTheSourceEmpty) {
  MovableString source("abc");
  MovableString moved(std::move(source));
  EXPECT_EQ(heldAndPrinted(moved), "abc0 prints \"abc\"");
  EXPECT_EQ(heldAndPrinted(source), "0 prints \"\"");

  MovableString target("old");
  target = std::move(moved);
  EXPECT_EQ(heldAndPrinted(target), "abc0 prints \"abc\"");
  EXPECT_EQ(heldAndPrinted(moved), "0 prints \"\"");

  // A moved-from object moved again: both are empty.
  MovableString again(std::move(source));
  EXPECT_EQ(heldAndPrinted(again), "0 prints \"\"");
  EXPECT_EQ(source.getCharCount(), 0);
}

TEST_F(MovableStringTest, MovedFromObjectIsAnEmptyMovableStringInEveryMember) {
  MovableString source("abc");
  MovableString other(std::move(source));
  MovableString second("xy");
  const MovableString secondMoved(std::move(second));

  // Its non-constant subscript refers to no object's buffer: a write through
  // it shows in neither moved-from object.
  source[0] = 'w';
  source[7] = 'w';
  EXPECT_EQ(heldAndPrinted(source), "0 prints \"\"");
  EXPECT_EQ(heldAndPrinted(second), "0 prints \"\"");

  EXPECT_EQ(heldAndPrinted(MovableString(source)), "0 prints \"\"");
  EXPECT_EQ(heldAndPrinted(source + other), "abc0 prints \"abc\"");
  EXPECT_EQ(heldAndPrinted(other + source), "abc0 prints \"abc\"");

  source = secondMoved;
  EXPECT_EQ(heldAndPrinted(source), "xy0 prints \"xy\"");
  second = std::move(other);
  EXPECT_EQ(heldAndPrinted(second), "abc0 prints \"abc\"");
  // other, moved from, is destroyed at the end of the test.
}
// NOLINTEND(bugprone-use-after-move)

TEST_F(MovableStringTest, SelfMoveWritesItsLineAndChangesNothing) {
  MovableString s("abc");
  MovableString &same = s;
  capture.takeLines();
  s = std::move(same);
  EXPECT_EQ(capture.takeLines(), Lines{trace::kMoveAssignment});
  EXPECT_EQ(heldAndPrinted(s), "abc0 prints \"abc\"");
}

TEST_F(MovableStringTest, GrowingVectorMovesItsElementsAndCopiesNone) {
  std::vector<MovableString> strings;
  strings.reserve(3);
  strings.emplace_back("a");
  strings.emplace_back("b");
  strings.emplace_back("c");
  capture.takeLines();

  // No room left: the new element is built in a new buffer, the three
  // others are moved there and the moved-from ones destroyed, in the
  // standard library's order.
  strings.emplace_back("d");
  const Lines lines = capture.takeLines();
  const auto count = [&lines](const char *line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_EQ(count(trace::kMove), 3);
  EXPECT_EQ(count(trace::kDestructor), 3);
  EXPECT_EQ(count(trace::kFromCString), 1);
  EXPECT_EQ(lines.size(), 7U) << "no copy, nothing else";

  std::string held;
  for (const MovableString &s : strings) {
    held += heldAndPrinted(s) + "; ";
  }
  EXPECT_EQ(held, "a0 prints \"a\"; b0 prints \"b\"; c0 prints \"c\"; "
                  "d0 prints \"d\"; ");
}

} // namespace
