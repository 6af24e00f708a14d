// The demonstration's statements with each of their allocations failing in
// turn: std::bad_alloc reaches the caller every time and nothing leaks.
#include "FailingAllocator.h"
#include "TraceCapture.h"

#include "Demonstration.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

// s1, s2, s3, the working String, the result and the assignment to s3.
constexpr std::size_t kDemonstrationAllocations = 6;

TEST(DemonstrationFaultTest, EachAllocationFailureReachesCallerWithoutLeak) {
  TraceCapture capture;
  const std::size_t before = failing_allocator::allocationCount();
  runDemonstration();
  ASSERT_EQ(failing_allocator::allocationCount() - before,
            kDemonstrationAllocations);

  for (std::size_t n = 1; n <= kDemonstrationAllocations; ++n) {
    SCOPED_TRACE(n);
    const std::size_t live = failing_allocator::liveCount();
    failing_allocator::failAt(n);
    EXPECT_THROW(runDemonstration(), std::bad_alloc);
    failing_allocator::failAt(0);
    EXPECT_EQ(failing_allocator::liveCount(), live);
  }
}

} // namespace
