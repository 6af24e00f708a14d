// The viewer's command line, read in-process: what getopt_long would take
// but the command line does not, and where PROGRAM starts.
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace viewer;

TEST(ViewerOptions, TakesOnlyWholeOptionNames) {
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"--comp", "a", "b"}, "unknown option --comp"},
      {{"--no", "a"}, "unknown option --no"},
      {{"--html=page.html", "a"}, "unknown option --html=page.html"},
      {{"--chart=yes", "a"}, "unknown option --chart=yes"},
      {{"-xy", "a"}, "unknown option -xy"},
      {{"--ht"}, "unknown option --ht"},
      {{"--records"}, "--records needs a file name"},
      {{"--stdout", "", "a"}, "--stdout needs a file name"},
      {{"--records", "a", "--records", "b", "--records", "c"},
       "--records is given too often"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    const auto parsed = parseOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

TEST(ViewerOptions, EndsTheOptionsAtProgramOrAfterTwoDashes) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> program;
  } cases[] = {
      {{"--chart", "prog", "--no-locations", "-x"},
       {"prog", "--no-locations", "-x"}},
      {{"--", "--chart"}, {"--chart"}},
      {{"-", "--"}, {"-", "--"}},
      {{"--html", "--chart", "prog"}, {"prog"}},
  };
  for (const auto &c : cases) {
    const auto parsed = parseOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).program, c.program);
  }
  // A second reading starts afresh.
  const auto first = parseOptions({"--chart", "prog"});
  const auto again = parseOptions({"--html", "page.html", "prog"});
  ASSERT_TRUE(std::holds_alternative<Options>(again));
  EXPECT_FALSE(std::get<Options>(again).chart);
  EXPECT_EQ(std::get<Options>(again).htmlFile, "page.html");
  EXPECT_TRUE(std::get<Options>(first).chart);
}

} // namespace
