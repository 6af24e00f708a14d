#include "records/JsonText.h"

namespace traced_string::records {

char *putChars(char *out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  *out++ = '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      *out++ = c; // printable ASCII, the most often met, tested first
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
