// A replacement for the global array new and delete that counts allocations
// and can make a chosen one fail with std::bad_alloc. Linking FailingAllocator
// .cpp into a test binary replaces them for the whole program; String makes
// every one of its allocations with new[].
#ifndef TRACED_STRING_TESTS_FAILINGALLOCATOR_H
#define TRACED_STRING_TESTS_FAILINGALLOCATOR_H

#include <cstddef>

namespace failing_allocator {

/// Makes the \p n-th array allocation from now on throw std::bad_alloc,
/// counting from 1; later ones succeed again. 0 makes none fail.
void failAt(std::size_t n);

/// Array allocations made since the program started, failed ones included.
std::size_t allocationCount();

/// Array allocations made and not yet released.
std::size_t liveCount();

} // namespace failing_allocator

#endif // TRACED_STRING_TESTS_FAILINGALLOCATOR_H
