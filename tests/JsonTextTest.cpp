// The numbers of a record's line, written in place: every length of a
// decimal number, at each edge between two lengths, and the bytes past
// it left as they were.
#include "records/JsonText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using traced_string::records::kDigitsRoom;
using traced_string::records::putDigits;

TEST(JsonTextTest, DecimalNumbersOfEveryLength) {
  std::vector<std::uintptr_t> numbers = {0, UINTPTR_MAX, UINTPTR_MAX - 1};
  for (std::uintptr_t power = 1; power <= UINTPTR_MAX / 10; power *= 10) {
    numbers.insert(numbers.end(), {power - 1, power, power + 1});
  }
  for (const std::uintptr_t n : numbers) {
    char out[kDigitsRoom + 1] = {};
    std::fill(std::begin(out), std::end(out), '#');
    const auto length = static_cast<std::size_t>(putDigits<10>(out, n) - out);
    ASSERT_EQ(std::string(out, length), std::to_string(n));
    EXPECT_EQ(std::string(out + length, sizeof out - length),
              std::string(sizeof out - length, '#'))
        << n;
  }
}

} // namespace
