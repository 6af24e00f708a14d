// The numbers the records give Strings: a new one at each construction, in
// construction order, kept until the String's destructor.
#ifndef TRACED_STRING_RECORDS_STRINGNUMBERS_H
#define TRACED_STRING_RECORDS_STRINGNUMBERS_H

#include "RunRecords.h"

#include <unordered_map>

namespace traced_string::records {

/// The numbers of the Strings alive, by address.
class StringNumbers {
public:
  /// The number of the String whose member \p call runs: a new one for a
  /// constructor; the destructor retires it.
  unsigned long long numberOf(const Call &call);

  /// The number of the String at \p object; 0 for a String this run never
  /// saw built.
  [[nodiscard]] unsigned long long lookUp(const void *object) const;

private:
  std::unordered_map<const void *, unsigned long long> numbers;
  unsigned long long lastNumber = 0;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_STRINGNUMBERS_H
