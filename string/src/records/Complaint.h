// The one line on standard error that says why the run records cannot be
// written.
#ifndef TRACED_STRING_RECORDS_COMPLAINT_H
#define TRACED_STRING_RECORDS_COMPLAINT_H

#include <string_view>

namespace traced_string::records {

/// Reports, on one line of standard error, why the records file cannot be
/// written: "traced_string: cannot write run records to "PATH": REASON".
/// Standard output is never touched. Formatted in place, without
/// allocating, since this also reports a failed allocation; a path too long
/// for the line loses its middle, so that the line always ends with its
/// reason and a line feed. Not to be called by two threads at once.
void complain(std::string_view path, std::string_view reason) noexcept;

/// The same, with the system's reason for \p error.
void complain(std::string_view path, int error) noexcept;

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_COMPLAINT_H
