// Trace lines are exact bytes whatever std::cout's formatting state: they are
// never padded, they do not use up a pending width, and they leave width,
// fill and flags as they were for the value inserted after them.
#include "ExpectedTrace.h"
#include "TraceCapture.h"

#include <traced_string/String.h>
#include <traced_string/TraceLines.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <ios>
#include <iostream>
#include <string>

namespace {

namespace trace = traced_string::trace;

std::string joined(const expected_trace::Lines &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line;
  }
  return text;
}

class StreamFormattingTest : public ::testing::Test {
protected:
  void SetUp() override { saved.copyfmt(std::cout); }
  void TearDown() override { std::cout.copyfmt(saved); }

  TraceCapture capture;

private:
  std::ios saved{nullptr};
};

TEST_F(StreamFormattingTest, PendingWidthSkipsTraceAndPadsTheString) {
  const String left("aaa");
  const String right("bbb");
  const std::string concatenation = joined(expected_trace::concatenation(3, 3));
  const struct {
    int width;
    char fill;
    std::ios_base::fmtflags adjust;
    const char *padded;
  } cases[] = {
      {30, '*', std::ios_base::right, "************************aaabbb"},
      {10, '.', std::ios_base::left, "aaabbb...."},
      {8, '_', std::ios_base::internal, "__aaabbb"},
      {4, '*', std::ios_base::right, "aaabbb"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.padded);
    capture.takeText();
    std::cout.setf(c.adjust, std::ios_base::adjustfield);
    // The width and fill are set before operator+ writes its trace lines,
    // and the result is inserted after them.
    std::cout << std::setw(c.width) << std::setfill(c.fill) << (left + right)
              << '|';
    EXPECT_EQ(capture.takeText(), concatenation + c.padded + "|" +
                                      trace::kDestructor); // the result
    EXPECT_EQ(std::cout.width(), 0) << "the String used the width up";
    EXPECT_EQ(std::cout.fill(), c.fill);
    EXPECT_EQ(std::cout.flags() & std::ios_base::adjustfield, c.adjust);
  }
}

TEST_F(StreamFormattingTest, PendingWidthSkipsSubscriptTraceAndPadsTheChar) {
  const String s("abc");
  capture.takeText();
  std::cout << std::left << std::setfill('-') << std::setw(3) << s[1] << '|';
  const std::string expected =
      std::string(trace::kConstSubscript).append("b--|");
  EXPECT_EQ(capture.takeText(), expected);
}

} // namespace
