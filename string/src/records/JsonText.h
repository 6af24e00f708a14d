// The pieces of JSON that the records are written with: byte strings,
// numbers and addresses, written in place, in room the caller has made.
#ifndef TRACED_STRING_RECORDS_JSONTEXT_H
#define TRACED_STRING_RECORDS_JSONTEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace traced_string::records {

/// The most bytes putChars writes for \p size bytes.
constexpr std::size_t charsRoom(std::size_t size) { return 2 + 6 * size; }

/// Writes \p bytes as a JSON string at \p out; gives the end of what it
/// wrote. Each byte becomes one character with the byte's value (0xB9 is
/// written \u00b9), so that any byte, NUL and GBK included, survives the
/// trip through a JSON reader; what is written is ASCII.
char *putChars(char *out, std::string_view bytes);

/// The most bytes putDigits writes: a 64-bit number in base 10.
constexpr std::size_t kDigitsRoom = 20;

/// The powers of ten up to the largest below 2^64: 1, 10, ... 10^19.
inline constexpr std::array<std::uint64_t, kDigitsRoom> kPowersOfTen = [] {
  std::array<std::uint64_t, kDigitsRoom> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t &each : powers) {
    each = power;
    power *= 10;
  }
  return powers;
}();

/// Writes \p n in base \p Base (10 or 16), without leading zeros, at
/// \p out; gives the end of what it wrote.
template <unsigned Base> char *putDigits(char *out, std::uintptr_t n) {
  static_assert(Base == 10 || Base == 16);
  static const char digits[] = "0123456789abcdef";
  std::size_t length = 1;
  if constexpr (Base == 16) {
    // A digit for every four bits up to the highest set.
    const auto bits = static_cast<std::size_t>(
        64 - __builtin_clzll(static_cast<unsigned long long>(n) | 1U));
    length = (bits + 3) / 4;
    char *const end = out + length;
    char *at = end;
    do {
      *--at = digits[n % Base];
      n /= Base;
    } while (n != 0);
    return end;
  } else {
    // Counted from the number of bits (a bit is log10(2), about
    // 1233 / 4096, of a digit) and one comparison, then written two
    // digits a division.
    static const char pairs[] = "00010203040506070809"
                                "10111213141516171819"
                                "20212223242526272829"
                                "30313233343536373839"
                                "40414243444546474849"
                                "50515253545556575859"
                                "60616263646566676869"
                                "70717273747576777879"
                                "80818283848586878889"
                                "90919293949596979899";
    const auto bits = static_cast<std::size_t>(
        64 - __builtin_clzll(static_cast<unsigned long long>(n) | 1U));
    length = bits * 1233 >> 12U;
    length += (n | 1U) >= kPowersOfTen[length] ? 1U : 0U;
    char *const end = out + length;
    char *at = end;
    while (n >= 100) {
      const auto pair = static_cast<std::size_t>(n % 100) * 2;
      n /= 100;
      at -= 2;
      at[0] = pairs[pair];
      at[1] = pairs[pair + 1];
    }
    if (n >= 10) {
      at[-2] = pairs[2 * n];
      at[-1] = pairs[2 * n + 1];
    } else {
      at[-1] = static_cast<char>('0' + n);
    }
    return end;
  }
}

/// Writes \p text at \p out; gives the end of what it wrote.
inline char *putText(char *out, std::string_view text) {
  return out + text.copy(out, text.size());
}

/// Writes ,"key":n at \p out; gives the end of what it wrote. A number of
/// one digit, as most of a record's counts and offsets are, is written
/// here rather than by putDigits.
inline char *putNumber(char *out, std::string_view key, std::uintptr_t n) {
  char *const at = putText(putText(putText(out, ",\""), key), "\":");
  if (n < 10) {
    *at = static_cast<char>('0' + n);
    return at + 1;
  }
  return putDigits<10>(at, n);
}

/// The longest address as put by putAddress: "0x" and 16 digits, quoted.
constexpr std::size_t kAddressText = 2 * sizeof(std::uintptr_t) + 4;

/// Writes an address as a JSON string: "0x3588".
inline char *putAddress(char *out, std::uintptr_t address) {
  return putText(putDigits<16>(putText(out, "\"0x"), address), "\"");
}

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_JSONTEXT_H
