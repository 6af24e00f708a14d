#include "records/MappedPieces.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace viewer {

namespace {

/// Where a read of the mapping that faults goes back to; null outside one.
sigjmp_buf *faultReturn = nullptr; // NOLINT(*-avoid-non-const-global-variables)

extern "C" void onBusError(int signal) {
  if (faultReturn == nullptr) {
    // Not a read of the mapping: the fault ends the viewer, as it would.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  siglongjmp(*faultReturn, 1); // NOLINT(cert-err52-cpp)
}

} // namespace

MappedPieces::MappedPieces(std::string file) : path(std::move(file)) {
  if (!traced_string::records::createMappedRecords(path)) {
    failure = errno;
    return;
  }
  open();
}

MappedPieces::MappedPieces(std::string file, Written)
    : path(std::move(file)), allEnded(true) {
  open();
}

bool MappedPieces::isMapped(const std::string &path) {
  const int fd = ::open(path.c_str(), // NOLINT(*-vararg)
                        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return false;
  }
  std::array<char, traced_string::records::kMappedMarkSize> start{};
  const ssize_t got = pread(fd, start.data(), start.size(), 0);
  close(fd);
  return got == static_cast<ssize_t>(start.size()) &&
         traced_string::records::beginsMappedRecords(
             std::string_view(start.data(), start.size()));
}

void MappedPieces::open() {
  reader.emplace(path);
  if (!reader->opened()) {
    failure = errno;
    return;
  }
  // Another process may cut the file short while it is read: the mapping's
  // pages past its new end then raise SIGBUS when read.
  // The handler leaves the signal mask as it found it (SA_NODEFER, an
  // empty sa_mask), so that next() need not save and restore the mask, a
  // system call for every slot.
  struct sigaction busError {};
  busError.sa_handler = onBusError;
  busError.sa_flags = SA_NODEFER;
  sigemptyset(&busError.sa_mask);
  guarded = sigaction(SIGBUS, &busError, &previous) == 0;
}

MappedPieces::~MappedPieces() {
  if (guarded) {
    sigaction(SIGBUS, &previous, nullptr);
  }
}

std::string_view MappedPieces::next() {
  if (failure != 0) {
    return {};
  }
  sigjmp_buf back;
  if (sigsetjmp(back, 0) != 0) {
    faultReturn = nullptr;
    failure = EIO;
    cut = true;
    return {};
  }
  faultReturn = &back;
  // Copied while a fault can still come back here.
  piece.assign(reader->next(allEnded));
  faultReturn = nullptr;
  return piece;
}

} // namespace viewer
