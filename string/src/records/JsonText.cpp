#include "records/JsonText.h"

#include <array>
#include <cstddef>

namespace traced_string::records {

namespace {

/// For each byte, whether a JSON string holds it as it is: printable ASCII
/// but the quote and the backslash. Looked up, one test a byte.
constexpr std::array<bool, 256> kWrittenAsItIs = [] {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0x20; byte < 0x7F; ++byte) {
    plain[byte] = byte != '"' && byte != '\\';
  }
  return plain;
}();

} // namespace

char *putChars(char *out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  *out++ = '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (kWrittenAsItIs[byte]) {
      *out++ = c;
    } else if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = c;
    } else {
      out = putText(out, "\\u00");
      *out++ = hex[byte >> 4U];
      *out++ = hex[byte & 0xFU];
    }
  }
  *out++ = '"';
  return out;
}

} // namespace traced_string::records
