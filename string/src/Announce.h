// How a traced member announces itself: its run record, when the run keeps
// records, then its trace line. String's and MovableString's members share
// it.
#ifndef TRACED_STRING_ANNOUNCE_H
#define TRACED_STRING_ANNOUNCE_H

#include "RunRecords.h"
#include "TraceOutput.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string {

/// The characters of an object's buffer, for its record; none without one.
inline std::string_view charsOf(const char *chars, std::uint16_t count) {
  return chars == nullptr ? std::string_view() : std::string_view(chars, count);
}

/// Writes a member's trace line, after its run record when the run keeps
/// records. \p describe builds the record's Call, of a member of \p type;
/// it runs only then. (Each layer here is a frame at -O0 that the record's
/// stack walk passes before it reaches the member's caller: a member calls
/// this itself.)
template <std::size_t N, typename Describe>
void announce(const char (&line)[N], Describe describe,
              records::Type type = records::Type::string) {
  if (records::mayRecord()) {
    records::Call call = describe();
    call.type = type;
    records::record(call);
  }
  writeTrace(line);
}

} // namespace traced_string

#endif // TRACED_STRING_ANNOUNCE_H
