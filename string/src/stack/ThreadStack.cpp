/*
 * Turns the base and size glibc gives for the calling thread's stack into two address bounds.
 */
#include "stack/ThreadStack.h"

#include <cstddef>

#if defined(__GLIBC__) && defined(__x86_64__)
#include <pthread.h>

namespace traced_string::records {

void findThreadStack(ThreadStack &stack) {
  // Set before asking, so a failure is not retried: both bounds stay 0 and holds() refuses nonzero
  // addresses.
  stack.known = true;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void *lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
      stack.lowest = reinterpret_cast<std::uintptr_t>(lowest); // NOLINT
      stack.top = stack.lowest + size;
    }
    pthread_attr_destroy(&attributes);
  }
}

} // namespace traced_string::records

#endif
