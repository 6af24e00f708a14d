#include "stack/ThreadStack.h"

#include <cstddef>
#include <cstring>

#if defined(__GLIBC__) && defined(__x86_64__)
#include <pthread.h>

namespace traced_string::records {

const ThreadStack &threadStack() {
  thread_local ThreadStack stack;
  if (!stack.known) {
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
  return stack;
}

std::uintptr_t wordAt(std::uintptr_t address) {
  std::uintptr_t word = 0;
  std::memcpy(&word, reinterpret_cast<const void *>(address), // NOLINT
              sizeof word);
  return word;
}

} // namespace traced_string::records

#endif
