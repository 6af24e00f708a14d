// Reads the values that call frame information (.eh_frame) is made of:
// fixed-size numbers, LEB128 numbers and encoded pointers, never past the
// end of the entry being read.
#ifndef TRACED_STRING_STACK_CFIREADER_H
#define TRACED_STRING_STACK_CFIREADER_H

#include <cstdint>
#include <cstring>

namespace traced_string::records {

/// A cursor over the bytes [from, to). Any read that would pass the end
/// fails, gives 0, and leaves the reader failed for good.
class CfiReader {
public:
  CfiReader(const unsigned char *from, const unsigned char *to)
      : at(from), end(to) {}

  /// Whether every read so far was whole.
  [[nodiscard]] bool good() const { return ok; }
  /// Whether bytes remain and every read so far was whole.
  [[nodiscard]] bool more() const { return ok && at < end; }
  /// The next byte to be read.
  [[nodiscard]] const unsigned char *position() const { return at; }
  /// Marks the reader failed: what it read makes no sense.
  void fail() { ok = false; }

  /// A number of type T as the machine stores it.
  template <typename T> T fixed() {
    T value{};
    if (!ok || static_cast<std::size_t>(end - at) < sizeof value) {
      ok = false;
      return value;
    }
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }

  /// One byte.
  std::uint8_t byte() { return fixed<std::uint8_t>(); }
  /// An unsigned LEB128 number.
  std::uint64_t uleb() { return leb(false); }
  /// A signed LEB128 number.
  std::int64_t sleb() { return static_cast<std::int64_t>(leb(true)); }

  /// Passes over \p count bytes.
  void skip(std::uint64_t count);

  /// A pointer in the encoding \p encoding (DW_EH_PE_*): its value when it
  /// is absolute or relative to where it is written; any other kind can
  /// only be skipped, and gives 0 with \p known set false.
  std::uintptr_t pointer(std::uint8_t encoding, bool &known);

private:
  /// A LEB128 number, its sign extended when \p isSigned.
  std::uint64_t leb(bool isSigned);

  const unsigned char *at;
  const unsigned char *end;
  bool ok = true;
};

} // namespace traced_string::records

#endif // TRACED_STRING_STACK_CFIREADER_H
