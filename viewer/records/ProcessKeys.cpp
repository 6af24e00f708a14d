/*
 * Hands out one key per pid and recorder pair: under pid 7, first 7, then 4294967303.
 */
#include "records/ProcessKeys.h"

namespace viewer {

unsigned long long ProcessKeys::keyOf(unsigned long long pid,
                                      unsigned long long recorder) {
  const auto [found, added] = keys.try_emplace({pid, recorder}, 0);
  if (added) {
    found->second = pid + (copiesOf[pid]++ << 32U);
  }
  return found->second;
}

} // namespace viewer
