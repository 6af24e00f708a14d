// How a traced member announces itself: its run record, when the run keeps
// records, then its trace line. String's and MovableString's members share
// it.
#ifndef TRACED_STRING_ANNOUNCE_H
#define TRACED_STRING_ANNOUNCE_H

#include "RunRecords.h"
#include "TraceOutput.h"

#include <cstddef>

namespace traced_string {

/// Writes a member's trace line, after its run record when the run keeps
/// records. \p describe builds the record's Call; it runs only then.
template <std::size_t N, typename Describe>
void announce(const char (&line)[N], Describe describe) {
  if (records::mayRecord()) {
    records::record(describe());
  }
  writeTrace(line);
}

} // namespace traced_string

#endif // TRACED_STRING_ANNOUNCE_H
