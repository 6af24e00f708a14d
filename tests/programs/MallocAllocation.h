// For a program that replaces operator new for single objects: array new,
// which String's buffers come from, and every delete go straight to the C
// library's malloc and free. Included once, by the program's only file.
#ifndef TRACED_STRING_TESTS_PROGRAMS_MALLOCALLOCATION_H
#define TRACED_STRING_TESTS_PROGRAMS_MALLOCALLOCATION_H

#include <cstdlib>
#include <new>

/// \p size bytes from malloc; std::bad_alloc when there are none.
inline void *mallocOrThrow(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size); // NOLINT(*-no-malloc)
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void *operator new[](std::size_t size) { return mallocOrThrow(size); }

// NOLINTBEGIN(*-no-malloc)
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
// NOLINTEND(*-no-malloc)

#endif // TRACED_STRING_TESTS_PROGRAMS_MALLOCALLOCATION_H
