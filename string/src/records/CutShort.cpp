#include "records/CutShort.h"

#if !defined(_WIN32)
#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace traced_string::records {

#if defined(_WIN32)

void watchForCutShort(CutShortView, unsigned char *, std::size_t) {}

bool foundCutShort() { return false; }

#else

namespace {

/// The views watched, for the handler: the header's and the window's.
constexpr std::size_t kViews = 2;
std::atomic<std::uintptr_t> viewStart[kViews] = {};
std::atomic<std::uintptr_t> viewEnd[kViews] = {};
std::atomic<bool> cutShort{false};
std::uintptr_t pageSize = 4096;
/// What the program had set for SIGBUS before the handler was installed.
struct sigaction sigbusBefore {};

/// Gives \p signal to what the program had set before.
void passOn(int signal, siginfo_t *info, void *context) {
  if ((sigbusBefore.sa_flags & SA_SIGINFO) != 0) {
    sigbusBefore.sa_sigaction(signal, info, context);
    return;
  }
  const bool sent = info->si_code <= 0; // by kill() or raise(), not a fault
  if (sigbusBefore.sa_handler == SIG_IGN && sent) {
    return;
  }
  if (sigbusBefore.sa_handler == SIG_DFL ||
      sigbusBefore.sa_handler == SIG_IGN) {
    // A fault raises it again on return, now with the default action, as
    // the kernel gives an ignored fault; one sent is sent again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
    if (sent) {
      raise(SIGBUS);
    }
    return;
  }
  sigbusBefore.sa_handler(signal);
}

void onBusError(int signal, siginfo_t *info, void *context) {
  const auto address =
      reinterpret_cast<std::uintptr_t>(info->si_addr); // NOLINT
  for (std::size_t k = 0; k < kViews && info->si_code == BUS_ADRERR; ++k) {
    const std::uintptr_t start = viewStart[k].load(std::memory_order_acquire);
    const std::uintptr_t end = viewEnd[k].load(std::memory_order_acquire);
    if (start <= address && address < end) {
      const std::uintptr_t page = address & ~(pageSize - 1);
      // NOLINTNEXTLINE(performance-no-int-to-ptr,cppcoreguidelines-pro-type-reinterpret-cast)
      if (mmap(reinterpret_cast<void *>(page), end - page,
               PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS,
               -1, 0) != MAP_FAILED) {
        cutShort.store(true, std::memory_order_relaxed);
        return;
      }
    }
  }
  passOn(signal, info, context);
}

} // namespace

void watchForCutShort(CutShortView which, unsigned char *view,
                      std::size_t size) {
  static const bool installed = [] {
    pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction handler {};
    handler.sa_sigaction = onBusError;
    handler.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    return sigaction(SIGBUS, &handler, &sigbusBefore) == 0;
  }();
  static_cast<void>(installed);
  const auto start = reinterpret_cast<std::uintptr_t>(view); // NOLINT
  const auto k = static_cast<std::size_t>(which);
  viewStart[k].store(0, std::memory_order_release);
  viewEnd[k].store(start + size, std::memory_order_release);
  viewStart[k].store(start, std::memory_order_release);
}

bool foundCutShort() { return cutShort.load(std::memory_order_relaxed); }

#endif

} // namespace traced_string::records
