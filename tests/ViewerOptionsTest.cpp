// The viewer's command line, read in-process: what getopt_long would take
// but the command line does not, and where PROGRAM starts.
#include "Options.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace viewer;

// Each case must come back as an error text, not as Options. getopt_long would take "--comp" as
// short for a longer option and split "--html=page.html" at the equals sign; here both are
// unknown, and the error quotes the whole argument. An empty file name counts as a missing one.
TEST(ViewerOptions, TakesOnlyWholeOptionNames) {
  const struct {
    std::vector<std::string> arguments;
    CommandLineError error;
    const char *word; ///< the option it is about
  } cases[] = {
      {{"--comp", "a", "b"}, CommandLineError::unknownOption, "--comp"},
      {{"--no", "a"}, CommandLineError::unknownOption, "--no"},
      {{"--html=page.html", "a"},
       CommandLineError::unknownOption,
       "--html=page.html"},
      {{"--chart=yes", "a"}, CommandLineError::unknownOption, "--chart=yes"},
      {{"-xy", "a"}, CommandLineError::unknownOption, "-xy"},
      {{"--ht"}, CommandLineError::unknownOption, "--ht"},
      {{"--records"}, CommandLineError::needsFileName, "--records"},
      {{"--stdout", "", "a"}, CommandLineError::needsFileName, "--stdout"},
      {{"--records", "a", "--records", "b", "--records", "c"},
       CommandLineError::givenTooOften,
       "--records"},
  };
  for (const auto &c : cases) {
    // Built by the function that words the errors, so a rewording passes but a different error or
    // option word fails.
    const std::string error = commandLineErrorText(c.error, c.word);
    SCOPED_TRACE(error);
    const auto parsed = parseOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), error);
  }
}

// The first argument that is neither an option nor an option's value starts the program, and what
// follows belongs to it, even "--no-locations". A lone "-" is such an argument, so the "--" after
// it is kept.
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
  // Leaves out --chart, so a value left over from the first call would show.
  const auto again = parseOptions({"--html", "page.html", "prog"});
  ASSERT_TRUE(std::holds_alternative<Options>(again));
  EXPECT_FALSE(std::get<Options>(again).chart);
  EXPECT_EQ(std::get<Options>(again).htmlFile, "page.html");
  EXPECT_TRUE(std::get<Options>(first).chart);
}

} // namespace
