// A failed system call, told as an exception.
#ifndef TRACED_STRING_VIEWER_FAIL_H
#define TRACED_STRING_VIEWER_FAIL_H

#include <cerrno>
#include <system_error>

namespace viewer {

/// Throws std::system_error for \p error (errno by default), saying \p what
/// the viewer could not do.
[[noreturn]] inline void fail(const char *what, int error = errno) {
  throw std::system_error(error, std::generic_category(), what);
}

} // namespace viewer

#endif // TRACED_STRING_VIEWER_FAIL_H
