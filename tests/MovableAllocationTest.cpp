// MovableString's buffers, counted: the moves allocate nothing and release
// only the buffer that is replaced, a moved-from object releases nothing, and
// a failed assignment leaves the target with the shared empty buffer.
#include "FailingAllocator.h"
#include "TraceCapture.h"

#include <traced_string/MovableString.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <sstream>
#include <string>
#include <utility>

namespace {

std::string printedMovable(const MovableString &s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

class MovableAllocationTest : public ::testing::Test {
protected:
  void TearDown() override { failing_allocator::failAt(0); }

  TraceCapture capture;
};

TEST_F(MovableAllocationTest, MovesAllocateNothing) {
  const std::size_t live = failing_allocator::liveCount();
  {
    MovableString source("abc");
    MovableString target("xy");
    const std::size_t made = failing_allocator::allocationCount();

    MovableString moved(std::move(source));
    EXPECT_EQ(failing_allocator::allocationCount(), made);
    EXPECT_EQ(failing_allocator::liveCount(), live + 2);

    target = std::move(moved); // releases "xy"
    EXPECT_EQ(failing_allocator::allocationCount(), made);
    EXPECT_EQ(failing_allocator::liveCount(), live + 1);
    EXPECT_EQ(printedMovable(target), "abc");
  }
  // Two moved-from objects and target destroyed: "abc" released, once.
  EXPECT_EQ(failing_allocator::liveCount(), live);
}

TEST_F(MovableAllocationTest, FailedAssignmentLeavesTheSharedEmptyBuffer) {
  MovableString target("old contents");
  const MovableString source("abc");
  const std::size_t live = failing_allocator::liveCount();

  failing_allocator::failAt(1);
  EXPECT_THROW(target = source, std::bad_alloc);
  failing_allocator::failAt(0);
  EXPECT_EQ(failing_allocator::liveCount(), live - 1);
  EXPECT_EQ(target.getCharCount(), 0);
  EXPECT_EQ(printedMovable(target), "");
  target[0] = 'w';
  EXPECT_EQ(std::as_const(target)[0], '\0') << "the shared buffer stays NUL";

  target = source;
  EXPECT_EQ(printedMovable(target), "abc");
}

} // namespace
