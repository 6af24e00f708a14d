#include "FailingAllocator.h"

#include <new>

namespace {

std::size_t allocations = 0;
std::size_t live = 0;
std::size_t failingAllocation = 0; // allocation number that fails; 0: none

} // namespace

namespace failing_allocator {

void failAt(std::size_t n) { failingAllocation = n == 0 ? 0 : allocations + n; }

std::size_t allocationCount() { return allocations; }

std::size_t liveCount() { return live; }

} // namespace failing_allocator

// The array forms forward to the single-object forms, so that allocation and
// release stay a matched pair for the sanitizers.
void *operator new[](std::size_t size) {
  ++allocations;
  if (allocations == failingAllocation) {
    throw std::bad_alloc();
  }
  void *p = ::operator new(size);
  ++live;
  return p;
}

void operator delete[](void *p) noexcept {
  if (p != nullptr) {
    --live;
  }
  ::operator delete(p);
}

void operator delete[](void *p, std::size_t /*size*/) noexcept {
  operator delete[](p);
}
