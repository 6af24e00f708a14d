/*
 * Decodes call frame information through a cursor bounded by the end of its bytes. Every read
 * comes down to fixed() or skip(), and one that would overrun clears ok and stops the cursor for
 * good.
 */
#include "stack/CfiReader.h"

namespace traced_string::records {

void CfiReader::skip(std::uint64_t count) {
  // Compares lengths, since at + count could overflow.
  if (!ok || static_cast<std::uint64_t>(end - at) < count) {
    ok = false;
    return;
  }
  at += count;
}

std::uintptr_t CfiReader::pointer(std::uint8_t encoding, bool &known) {
  known = true;
  if (encoding == 0xFF) { // omitted
    return 0;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto field = reinterpret_cast<std::uintptr_t>(at);
  std::uint64_t value = 0;
  switch (encoding & 0x0FU) {
  case 0x00: // absolute, pointer-sized
  case 0x04:
  case 0x0C:
    value = fixed<std::uint64_t>();
    break;
  case 0x01:
    value = uleb();
    break;
  case 0x02:
    value = fixed<std::uint16_t>();
    break;
  case 0x03:
    value = fixed<std::uint32_t>();
    break;
  case 0x09:
    value = static_cast<std::uint64_t>(sleb());
    break;
  case 0x0A:
    value = static_cast<std::uint64_t>(fixed<std::int16_t>());
    break;
  case 0x0B:
    value = static_cast<std::uint64_t>(fixed<std::int32_t>());
    break;
  default:
    ok = false;
    return 0;
  }
  switch (encoding & 0xF0U) {
  case 0x00:
    return value;
  case 0x10: // relative to the field
    // The addition wraps, so a sign-extended -16 gives the address 16 bytes before the field.
    return field + value;
  default:
    known = false;
    return 0;
  }
}

std::uint64_t CfiReader::leb(bool isSigned) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t b = byte();
    if (!ok || shift > 63) {
      ok = false;
      return 0;
    }
    value |= std::uint64_t{b & 0x7FU} << shift;
    if ((b & 0x80U) == 0) {
      // Bit 6 of the last byte is the sign: the single byte 0x7F gives 127, then ones from bit 7
      // up, hence -1. A shift of 64 or more would be undefined.
      if (isSigned && shift + 7 < 64 && (b & 0x40U) != 0) {
        value |= ~std::uint64_t{0} << (shift + 7);
      }
      return value;
    }
  }
}

} // namespace traced_string::records
