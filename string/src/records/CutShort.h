// A records file written through the mapping that another process cuts
// short (truncate) while it is mapped: a store into the part of the view
// past the file's new end raises SIGBUS, which must not end the program.
#ifndef TRACED_STRING_RECORDS_CUTSHORT_H
#define TRACED_STRING_RECORDS_CUTSHORT_H

#include <cstddef>
#include <string_view>

namespace traced_string::records {

/// Why records stop once the file was cut short.
constexpr std::string_view kCutShort =
    "the records file was cut short by another process";

/// The views of the records file that a writer keeps mapped: its header,
/// and the window it writes slots into.
enum class CutShortView : unsigned char { header, window };

/// From now on, a SIGBUS raised by a store into the \p size bytes at
/// \p view, the mapping of the records file that \p which names (in place
/// of the one watched before as it), puts memory of no file in place of
/// the view from the faulting page on, so that the store, and the record,
/// go on. The handler is installed at the first call; any other SIGBUS
/// goes on to what the program had set before, or, where it had set
/// nothing, ends it as it would have without records.
void watchForCutShort(CutShortView which, unsigned char *view,
                      std::size_t size);

/// Whether a store found the file cut short since the view was watched.
bool foundCutShort();

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_CUTSHORT_H
