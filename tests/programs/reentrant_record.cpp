// Builds a String, then one whose record is interrupted: the run records
// number a new String in a map, whose node comes from operator new, and this
// program's operator new, once armed, builds a String of its own first. So
// that String's records are asked for on a thread that is making one.
// String's buffers come from array new, which stays the C library's malloc.
#include "MallocAllocation.h"

#include <traced_string/String.h>

#include <new>

namespace {
bool armed = false;
} // namespace

void *operator new(std::size_t size) {
  if (armed) {
    armed = false;
    const String inside("inside");
  }
  return mallocOrThrow(size);
}

int main() {
  const String first("first");
  armed = true;
  const String second("second");
  return armed ? 1 : 0;
}
