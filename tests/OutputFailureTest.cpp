// When std::cout refuses a write (disk full, closed pipe) and throws on
// failure, std::ios_base::failure reaches the caller, never std::terminate;
// nothing leaks, nothing is released twice, and every String stays valid.
// Without exceptions enabled the stream only records the failure. The moves
// of a MovableString, which are noexcept, keep the failure in the stream.
#include "CoutRedirect.h"
#include "FailingAllocator.h"

#include "Demonstration.h"

#include <traced_string/MovableString.h>
#include <traced_string/String.h>
#include <traced_string/TraceLines.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ios>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

namespace {

// A stream buffer that takes the first `limit` bytes written to it and
// refuses every byte after them.
class RefusingBuffer : public std::streambuf {
public:
  explicit RefusingBuffer(std::size_t acceptedBytes) : limit(acceptedBytes) {}

  /// The bytes taken so far.
  const std::string &accepted() const { return taken; }

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char *s, std::streamsize n) override {
    const std::size_t room = limit - taken.size();
    const std::size_t count = std::min(room, static_cast<std::size_t>(n));
    taken.append(s, count);
    return static_cast<std::streamsize>(count);
  }

private:
  std::size_t limit;
  std::string taken;
};

// Points std::cout at a RefusingBuffer with the given exception mask, and
// gives std::cout back as it was.
class RefusingOutput {
public:
  RefusingOutput(std::size_t limit, std::ios_base::iostate exceptions)
      : buffer(limit), redirect(&buffer) {
    std::cout.clear();
    std::cout.exceptions(exceptions);
  }
  ~RefusingOutput() {
    std::cout.exceptions(std::ios_base::goodbit);
    std::cout.clear();
  }
  RefusingOutput(const RefusingOutput &) = delete;
  RefusingOutput &operator=(const RefusingOutput &) = delete;

  const std::string &accepted() const { return buffer.accepted(); }

private:
  RefusingBuffer buffer;
  CoutRedirect redirect;
};

constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

// The demonstration's complete output.
std::string fullTranscript() {
  const RefusingOutput output(kUnlimited, std::ios_base::goodbit);
  runDemonstration();
  return output.accepted();
}

// The line of \p text that holds the byte at \p offset, with its line feed.
std::string lineAt(const std::string &text, std::size_t offset) {
  const std::size_t start =
      offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1; // npos + 1 is 0
  return text.substr(start, text.find('\n', offset) + 1 - start);
}

TEST(OutputFailureTest, DemonstrationThrowsFailureAtEveryCutWithoutLeak) {
  const std::string transcript = fullTranscript();
  ASSERT_EQ(transcript.size(), 616U);

  for (std::size_t limit = 0; limit <= transcript.size() + 8; ++limit) {
    SCOPED_TRACE(limit);
    const std::size_t live = failing_allocator::liveCount();
    bool completed = false;
    bool failureRecorded = false;
    {
      const RefusingOutput output(limit, std::ios_base::badbit);
      try {
        runDemonstration();
        completed = true;
      } catch (const std::ios_base::failure &) {
      }
      failureRecorded = std::cout.bad();
      EXPECT_EQ(output.accepted(), transcript.substr(0, limit));
    }
    if (limit >= transcript.size()) {
      EXPECT_TRUE(completed);
      EXPECT_FALSE(failureRecorded);
    } else {
      EXPECT_TRUE(failureRecorded);
      // A line refused in a destructor is swallowed there, and whether a
      // later write to the failed stream throws again depends on the
      // standard library. A line refused anywhere else throws at once.
      if (lineAt(transcript, limit) != traced_string::trace::kDestructor) {
        EXPECT_FALSE(completed);
      }
    }
    EXPECT_EQ(failing_allocator::liveCount(), live);
  }
}

TEST(OutputFailureTest, WithoutExceptionsFailureIsOnlyRecorded) {
  const std::size_t limits[] = {0, 100, 615};
  for (const std::size_t limit : limits) {
    SCOPED_TRACE(limit);
    const std::size_t live = failing_allocator::liveCount();
    const RefusingOutput output(limit, std::ios_base::goodbit);
    runDemonstration();
    EXPECT_TRUE(std::cout.bad());
    EXPECT_EQ(failing_allocator::liveCount(), live);
  }
}

TEST(OutputFailureTest, DestructorOnFailedStreamDoesNotThrow) {
  const std::size_t live = failing_allocator::liveCount();
  {
    // The constructor's line gets through; the destructor's is refused.
    const RefusingOutput output(sizeof traced_string::trace::kFromCString - 1,
                                std::ios_base::badbit);
    EXPECT_NO_THROW({ const String s("abc"); });
    EXPECT_TRUE(std::cout.bad());
  }
  EXPECT_EQ(failing_allocator::liveCount(), live) << "buffer released";
}

TEST(OutputFailureTest, MovesOnFailedStreamStillMoveWithoutThrowing) {
  MovableString source("abc");
  MovableString target("xy");
  {
    // Every line is refused, each time on a stream cleared again, so that
    // each member's write throws.
    const RefusingOutput output(0, std::ios_base::badbit);
    MovableString moved(std::move(source));
    EXPECT_TRUE(std::cout.bad());
    std::cout.clear();
    target = std::move(moved);
    EXPECT_TRUE(std::cout.bad());
    std::cout.clear();
  }
  EXPECT_EQ(target.getCharCount(), 3);
  EXPECT_EQ(source.getCharCount(), 0); // NOLINT(bugprone-use-after-move)
}

TEST(OutputFailureTest, InterruptedAssignmentLeavesAnEmptyString) {
  const String source("abcdef");
  String target("old");
  const std::size_t live = failing_allocator::liveCount();
  {
    // operator='s line and two constant-subscript lines get through.
    const RefusingOutput output(
        sizeof traced_string::trace::kAssignment - 1 +
            2 * (sizeof traced_string::trace::kConstSubscript - 1),
        std::ios_base::badbit);
    EXPECT_THROW(target = source, std::ios_base::failure);
  }
  EXPECT_EQ(failing_allocator::liveCount(), live - 1) << "old buffer released";

  const RefusingOutput quiet(kUnlimited, std::ios_base::badbit);
  EXPECT_EQ(target.getCharCount(), 0);
  std::ostringstream printed;
  printed << target;
  EXPECT_EQ(printed.str(), "");
  EXPECT_EQ(String(target).getCharCount(), 0);
  target = source;
  EXPECT_EQ(target.getCharCount(), 6);
}

} // namespace
