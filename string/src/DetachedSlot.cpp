/*
 * Hands out one scratch char per thread.
 */
#include "DetachedSlot.h"

namespace traced_string {

char &detachedSlot() {
  thread_local char slot = '\0';
  // Clears what an earlier caller wrote.
  slot = '\0';
  return slot;
}

} // namespace traced_string
