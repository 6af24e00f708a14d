// The trace line that each member of String writes, and how many times.
#include "ExpectedTrace.h"
#include "TraceCapture.h"

#include <traced_string/String.h>
#include <traced_string/TraceLines.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

namespace {

namespace trace = traced_string::trace;
using expected_trace::Lines;
using expected_trace::withConstReads;

const char *const kThree = "aaa";

class StringTraceTest : public ::testing::Test {
protected:
  // Built afresh for each test before its body runs. The tests count on a take returning what was
  // written since the previous one, so a bare takeLines() after the set-up drops the constructors'
  // lines.
  TraceCapture capture;
};

TEST_F(StringTraceTest, ConstructorsAndDestructorWriteTheirLineOnly) {
  const struct {
    const char *what;
    void (*run)();
    Lines lines;
  } cases[] = {
      {"from a C string",
       [] { const String s(kThree); },
       {trace::kFromCString, trace::kDestructor}},
      {"default",
       [] { const String s; },
       {trace::kDefault, trace::kDestructor}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The lambda's String is destroyed before run() returns, so its destructor line is written by
    // the time the lines are taken.
    c.run();
    EXPECT_EQ(capture.takeLines(), c.lines);
  }
}

TEST_F(StringTraceTest, EachSubscriptFormWritesItsOwnLine) {
  String s(kThree);
  // A subscript on s itself picks the non-const overload even for a read; this reference selects
  // the const one.
  const String &constant = s;
  capture.takeLines();

  s[1] = 'x';
  EXPECT_EQ(capture.takeLines(), Lines{trace::kSubscript});
  EXPECT_EQ(constant[1], 'x');
  EXPECT_EQ(capture.takeLines(), Lines{trace::kConstSubscript});
}

TEST_F(StringTraceTest, CountAndInsertionWriteNothing) {
  const String s(kThree);
  capture.takeLines();
  std::ostringstream out;
  out << s << s.getCharCount();
  EXPECT_EQ(out.str(), "aaa3");
  EXPECT_EQ(capture.takeText(), "");
}

TEST_F(StringTraceTest, SelfAssignmentWritesOnlyItsOwnLine) {
  String s(kThree);
  String &same = s;
  capture.takeLines();
  s = same;
  EXPECT_EQ(capture.takeLines(), Lines{trace::kAssignment});
}

// Strings of these lengths are copied and assigned.
class CopyTraceTest : public StringTraceTest,
                      public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CopyTraceTest, CopyReadsEachCharacterOnceThroughConstantSubscript) {
  // The std::string temporary lives until the end of this declaration, long enough for the
  // constructor to read through the pointer.
  const String source(std::string(GetParam(), 'c').c_str());
  capture.takeLines();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const String copy(source);
  EXPECT_EQ(capture.takeLines(), withConstReads(trace::kCopy, GetParam()));
}

TEST_P(CopyTraceTest,
       AssignmentReadsEachCharacterOnceThroughConstantSubscript) {
  const String source(std::string(GetParam(), 'c').c_str());
  // The target holds three characters, so the lengths cover a shorter source (0, 1), an equal one
  // (3) and longer ones (6, 65535).
  String target(kThree);
  capture.takeLines();
  target = source;
  EXPECT_EQ(capture.takeLines(),
            withConstReads(trace::kAssignment, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, CopyTraceTest,
                         ::testing::Values(0, 1, 3, 6, 65535));

// Concatenation of a characters with b characters.
struct Operands {
  std::size_t a;
  std::size_t b;
};

void PrintTo(const Operands &o, std::ostream *os) {
  *os << o.a << " + " << o.b;
}

class ConcatenationTraceTest : public StringTraceTest,
                               public ::testing::WithParamInterface<Operands> {
};

TEST_P(ConcatenationTraceTest, WritesItsOwnLinesInOrder) {
  const auto [a, b] = GetParam();
  const String left(std::string(a, 'a').c_str());
  const String right(std::string(b, 'b').c_str());
  capture.takeLines();

  const String result = left + right;
  const Lines lines = capture.takeLines();
  EXPECT_EQ(lines, expected_trace::concatenation(a, b));
  if (a + b <= 65535) {
    // Counts the lines independently of the helper's list: 3 and 3 characters give 5 + 6 + 9 = 20.
    // The pairs that add up to 65536 and 70000 skip this formula but are still compared with the
    // list.
    EXPECT_EQ(lines.size(), 5 + 2 * a + 3 * b);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LengthPairs, ConcatenationTraceTest,
    ::testing::Values(Operands{3, 3}, Operands{1, 0}, Operands{0, 2},
                      Operands{5, 1}, Operands{65535, 0}, Operands{65535, 1},
                      Operands{40000, 30000}),
    [](const ::testing::TestParamInfo<Operands> &operands) {
      // A test name may hold letters, digits and underscores, so the plus sign that PrintTo()
      // writes cannot be used here.
      return std::to_string(operands.param.a) + "_" +
             std::to_string(operands.param.b);
    });

TEST_F(StringTraceTest, ConcatenatingEmptyStringsWritesFiveLines) {
  const String left;
  const String right;
  capture.takeLines();
  const String result = left + right;
  // The formula above for 0 and 0, written out. The destructor line belongs to a String made
  // inside the operator, as left, right and result are still alive. The outer parentheses keep the
  // macro from splitting the list at its commas.
  EXPECT_EQ(capture.takeLines(),
            (Lines{trace::kConcatenation, trace::kLength, trace::kSubscript,
                   trace::kCopy, trace::kDestructor}));
}

} // namespace
