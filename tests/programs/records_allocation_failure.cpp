// Builds a String, then makes every single-object allocation fail while it
// builds a second one: the run records, which keep the Strings' numbers in
// a map, cannot number it. String's own buffers come from array new, which
// never fails here, so the program goes on and exits 0.
#include <traced_string/String.h>

#include <cstdlib>
#include <new>

namespace {
bool failing = false;
} // namespace

namespace {
void *allocate(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size); // NOLINT(*-no-malloc)
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}
} // namespace

void *operator new(std::size_t size) {
  if (failing) {
    throw std::bad_alloc();
  }
  return allocate(size);
}
void *operator new[](std::size_t size) { return allocate(size); }

// NOLINTBEGIN(*-no-malloc)
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
// NOLINTEND(*-no-malloc)

int main() {
  const String first("first");
  failing = true;
  const String second("second");
  failing = false;
  return 0;
}
