#include "records/Complaint.h"

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace traced_string::records {

void complain(std::string_view path, std::string_view reason) noexcept {
  constexpr std::size_t kPathShown = 4096;
  constexpr std::size_t kReasonShown = 200;
  // Off the caller's stack, which may be small. Complaints are made one at
  // a time: while the records are opened, or under their lock.
  static char message[kPathShown + kReasonShown + 64];
  std::size_t length = 0;
  const auto put = [&length](std::string_view part) {
    length += part.copy(message + length, sizeof message - length);
  };
  put("traced_string: cannot write run records to \"");
  if (path.size() <= kPathShown) {
    put(path);
  } else {
    put(path.substr(0, kPathShown / 2 - 2));
    put("...");
    put(path.substr(path.size() - (kPathShown / 2 - 2)));
  }
  put("\": ");
  put(reason.substr(0, kReasonShown));
  put("\n");
#if defined(_WIN32)
  _write(2, message, static_cast<unsigned>(length));
#else
  [[maybe_unused]] const ssize_t ignored = ::write(2, message, length);
#endif
}

void complain(std::string_view path, int error) noexcept {
  complain(path, std::strerror(error)); // NOLINT(concurrency-mt-unsafe)
}

} // namespace traced_string::records
