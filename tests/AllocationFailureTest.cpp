// When an allocation fails, std::bad_alloc reaches the caller, nothing leaks,
// nothing is released twice, and every String involved stays usable.
#include "FailingAllocator.h"
#include "TraceCapture.h"

#include <traced_string/String.h>
#include <traced_string/TraceLines.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <new>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace trace = traced_string::trace;

std::string printed(const String &s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

class AllocationFailureTest : public ::testing::Test {
protected:
  void TearDown() override { failing_allocator::failAt(0); }

  // Runs \p operation with its n-th allocation failing, and checks that
  // std::bad_alloc came out and that every allocation made was released.
  void expectCleanFailure(std::size_t n,
                          const std::function<void()> &operation) {
    const std::size_t live = failing_allocator::liveCount();
    failing_allocator::failAt(n);
    EXPECT_THROW(operation(), std::bad_alloc);
    failing_allocator::failAt(0);
    EXPECT_EQ(failing_allocator::liveCount(), live);
  }

  TraceCapture capture;
};

TEST_F(AllocationFailureTest,
       ConstructorsWriteTheirLineThenLetBadAllocThrough) {
  const String source("abc");
  capture.takeText();
  expectCleanFailure(1, [] { const String s("abc"); });
  EXPECT_EQ(capture.takeText(), trace::kFromCString);
  expectCleanFailure(1, [] { const String s; });
  EXPECT_EQ(capture.takeText(), trace::kDefault);
  expectCleanFailure(1, [&] {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const String s(source);
  });
  EXPECT_EQ(capture.takeText(), trace::kCopy);
}

TEST_F(AllocationFailureTest, ConcatenationLeavesOperandsIntact) {
  const String left("aaa");
  const String right("bbb");
  capture.takeText();
  expectCleanFailure(1, [&] { const String s = left + right; }); // working
  EXPECT_EQ(capture.takeText(),
            std::string(trace::kConcatenation).append(trace::kLength));
  expectCleanFailure(2, [&] { const String s = left + right; }); // result
  EXPECT_EQ(printed(left), "aaa");
  EXPECT_EQ(printed(right), "bbb");
}

TEST_F(AllocationFailureTest, FailedAssignmentReleasesOldBufferAndLeavesEmpty) {
  String target("old contents");
  const String source("abc");
  const std::size_t live = failing_allocator::liveCount();

  failing_allocator::failAt(1);
  EXPECT_THROW(target = source, std::bad_alloc);
  failing_allocator::failAt(0);

  // The old buffer went before the new allocation was tried.
  EXPECT_EQ(failing_allocator::liveCount(), live - 1);
  EXPECT_EQ(target.getCharCount(), 0);
  EXPECT_EQ(printed(target), "");

  const String copy(target);
  EXPECT_EQ(copy.getCharCount(), 0);
  EXPECT_EQ(printed(target + source), "abc");

  target = source;
  EXPECT_EQ(printed(target), "abc");
  EXPECT_EQ(target[3], '\0');
}

TEST_F(AllocationFailureTest, SubscriptsOfStringWithoutBufferReadAsEmpty) {
  String target("old");
  const String other("xyz");
  failing_allocator::failAt(1);
  EXPECT_THROW(target = other, std::bad_alloc);
  failing_allocator::failAt(0);
  capture.takeText();

  const String &constant = target;
  const std::uint16_t offsets[] = {0, 1, 65535};
  for (const std::uint16_t offset : offsets) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(constant[offset], '\0');
    EXPECT_EQ(capture.takeText(), trace::kConstSubscript);
    char &slot = target[offset];
    EXPECT_EQ(capture.takeText(), trace::kSubscript);
    EXPECT_EQ(slot, '\0') << "reads NUL at every call";
    slot = 'w';
  }
  EXPECT_EQ(target.getCharCount(), 0);
  EXPECT_EQ(printed(target), "");
  EXPECT_EQ(printed(other), "xyz");
}

TEST_F(AllocationFailureTest,
       EachThreadWritesItsOwnCharThroughABufferlessString) {
  String first("a");
  String second("b");
  const String source("xyz");
  for (String *target : {&first, &second}) {
    failing_allocator::failAt(1);
    EXPECT_THROW(*target = source, std::bad_alloc);
  }
  failing_allocator::failAt(0);

  // The two threads take turns, so that their trace lines never overlap: the
  // first writes through its String's subscript, the second then calls its
  // own String's subscript, and the first reads its char again.
  std::promise<void> firstWrote;
  std::promise<void> secondCalled;
  char seen = '\0';
  std::thread one([&] {
    char &mine = first[0];
    mine = 'A';
    firstWrote.set_value();
    secondCalled.get_future().wait();
    seen = mine;
  });
  std::thread two([&] {
    firstWrote.get_future().wait();
    second[0] = 'B';
    secondCalled.set_value();
  });
  one.join();
  two.join();
  EXPECT_EQ(seen, 'A') << "the other thread's call changed this thread's char";
}

TEST_F(AllocationFailureTest, StringWithFailedAssignmentCanBeDestroyed) {
  const String source("abc");
  expectCleanFailure(2, [&] {
    String target("old");
    target = source;
  });
}

} // namespace
