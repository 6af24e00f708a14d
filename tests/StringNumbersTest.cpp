// The numbers the run records give Strings, in-process: a new one at each
// construction, kept until the destructor, and 0 for a String this run
// never saw built, even where it lies at the address of one destroyed.
#include "records/StringNumbers.h"

#include <gtest/gtest.h>

namespace {

namespace records = traced_string::records;
using traced_string::records::Member;

TEST(StringNumbersTest, NumbersFollowEachLife) {
  records::StringNumbers numbers;
  const int first = 0;
  const int second = 0;
  const int unseen = 0;
  EXPECT_EQ(numbers.numberOf(
                records::built(Member::constructor, &first, "a", nullptr)),
            1U);
  EXPECT_EQ(numbers.numberOf(records::built(Member::copy_constructor, &second,
                                            "a", nullptr, &first)),
            2U);
  EXPECT_EQ(numbers.lookUp(&first), 1U);
  EXPECT_EQ(numbers.lookUp(&unseen), 0U);
  EXPECT_EQ(numbers.numberOf(
                records::called(Member::subscript, &unseen, "", nullptr)),
            0U);
  EXPECT_EQ(numbers.numberOf(
                records::called(Member::destructor, &first, "a", nullptr)),
            1U);
  // Its number goes with it: what lies there next was never seen built,
  // until a constructor gives it a new number.
  EXPECT_EQ(numbers.lookUp(&first), 0U);
  EXPECT_EQ(numbers.numberOf(
                records::called(Member::subscript, &first, "a", nullptr)),
            0U);
  EXPECT_EQ(numbers.numberOf(records::built(Member::default_constructor, &first,
                                            "", nullptr)),
            3U);
  EXPECT_EQ(numbers.lookUp(&second), 2U);
}

} // namespace
