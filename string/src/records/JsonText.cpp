#include "records/JsonText.h"

namespace traced_string::records {

void appendChars(std::string &out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      const char escaped[] = {
          '\\', 'u', '0', '0', hex[byte >> 4U], hex[byte & 0xFU]};
      out.append(escaped, sizeof escaped);
    }
  }
  out += '"';
}

void appendNumber(std::string &out, std::string_view key, std::uintptr_t n) {
  out += ",\"";
  out += key;
  out += "\":";
  appendDigits<10>(out, n);
}

void appendAddress(std::string &out, std::uintptr_t address) {
  char text[kAddressText];
  out.append(text, putAddress(text, address));
}

} // namespace traced_string::records
