/*
 * Both functions copy text in one pass and replace only what the page could misread: `escaped`
 * goes byte by byte, `writeJsonString` by whole UTF-8 sequences.
 */
#include "text/Html.h"

#include "text/Text.h"

namespace viewer {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
      // and be escaped as controls.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        out += hexEscape(static_cast<unsigned char>(c));
      } else {
        out += c;
      }
    }
  }
  return out;
}

void writeJsonString(std::ostream &out, std::string_view text) {
  out << '"';
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i);
    const auto byte = static_cast<unsigned char>(text[i]);
    if (length == 0) {
      out << "\\ufffd";
      ++i;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out << '\\' << text[i];
    } else if (byte < 0x20 || byte == '<') {
      out << (byte < 0x10 ? "\\u000" : "\\u00") << hexDigits(byte);
    } else {
      out << text.substr(i, length);
    }
    i += length;
  }
  out << '"';
}

} // namespace viewer
