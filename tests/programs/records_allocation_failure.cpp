// Builds a String, then makes every single-object allocation fail while it
// builds a second one: the run records, which keep the Strings' numbers in
// a map, cannot number it. String's own buffers come from array new, which
// never fails here, so the program goes on and exits 0.
#include "MallocAllocation.h"

#include <traced_string/String.h>

#include <new>

namespace {
bool failing = false;
} // namespace

void *operator new(std::size_t size) {
  if (failing) {
    throw std::bad_alloc();
  }
  return mallocOrThrow(size);
}

int main() {
  const String first("first");
  failing = true;
  const String second("second");
  failing = false;
  return 0;
}
