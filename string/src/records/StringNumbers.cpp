/*
 * Keeps a map from object addresses to numbers counted up from 1, so that 0 can mean unknown.
 */
#include "records/StringNumbers.h"

namespace traced_string::records {

unsigned long long StringNumbers::numberOf(const Call &call) {
  if (isConstructor(call.member)) {
    return numbers[call.object] = ++lastNumber;
  }
  // Read before the erase, so that the destructor's own record still carries the number.
  const unsigned long long number = lookUp(call.object);
  if (call.member == Member::destructor) {
    numbers.erase(call.object);
  }
  return number;
}

unsigned long long StringNumbers::lookUp(const void *object) const {
  const auto found = numbers.find(object);
  return found == numbers.end() ? 0 : found->second;
}

} // namespace traced_string::records
