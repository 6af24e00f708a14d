#include "records/RecorderNumber.h"

#include <cstring>
#include <ctime>

#if defined(__linux__)
#include <sys/auxv.h>
#endif

namespace traced_string::records {

namespace {

/// A byte of this copy's own: its address is this copy's.
const char here = 0;

/// Random bits of this program's: the kernel's, where it gives them.
std::uint32_t programBits() {
#if defined(__linux__)
  const auto *random = reinterpret_cast<const unsigned char *>( // NOLINT
      getauxval(AT_RANDOM));
  if (random != nullptr) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, random, sizeof bits);
    return bits;
  }
#endif
  return static_cast<std::uint32_t>(std::time(nullptr));
}

} // namespace

std::uint32_t recorderNumber() {
  const auto address = reinterpret_cast<std::uintptr_t>(&here); // NOLINT
  return programBits() ^ static_cast<std::uint32_t>(address ^ (address >> 32U));
}

} // namespace traced_string::records
