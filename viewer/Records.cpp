/*
 * Turns one line of JSON into a Record, a ModuleLine or a sentence that says what is wrong with
 * it. Small helpers each read and check one kind of field and throw BadField when it breaks a
 * rule, so recordFrom and moduleFrom can simply list their fields. parseRecordLine picks between
 * those two by the line's kind and turns what they throw into the returned sentence.
 */
#include "Records.h"

#include "Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace viewer {

namespace {

using nlohmann::json;

/// A record that is not one: says which field is wrong and how.
class BadField : public std::runtime_error {
public:
  // The field name is put in quotes before the reason, as in "seq" is missing.
  BadField(std::string_view field, const std::string &what)
      : std::runtime_error("\"" + std::string(field) + "\" " + what) {}
};

/// The bytes a record's string stands for: the library writes each byte as
/// the character with the byte's value, U+0000 to U+00FF.
std::string bytesOf(const json &object, std::string_view field) {
  // A missing field and an empty string give the same result, which moduleFrom relies on.
  const auto found = object.find(field);
  if (found == object.end()) {
    return {};
  }
  if (!found->is_string()) {
    throw BadField(field, "is not a string");
  }
  const auto &utf8 = found->get_ref<const std::string &>();
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto first = static_cast<unsigned char>(utf8[i]);
    if (first < 0x80) {
      bytes += static_cast<char>(first);
      // In UTF-8, the lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For U+00E3, stored as
      // C3 A3, the lead gives 3 << 6 = 0xC0 and the second byte 0x23, together 0xE3. The JSON
      // parser has already refused malformed UTF-8, so the second byte needs no check.
      ++i;
    } else if ((first == 0xC2 || first == 0xC3) && i + 1 < utf8.size()) {
      const auto second = static_cast<unsigned char>(utf8[i + 1]);
      bytes += static_cast<char>(((first & 0x1FU) << 6U) | (second & 0x3FU));
      i += 2;
    } else {
      throw BadField(field, "holds a character beyond U+00FF");
    }
  }
  return bytes;
}

/// A field that must be a whole number from 0 to \p limit.
unsigned long long wholeNumber(const json &value, std::string_view field,
                               unsigned long long limit) {
  // The parser stores only whole numbers without a minus sign as unsigned, so -1 and 1.0 both fail
  // here, each with the message for numbers.
  if (!value.is_number_unsigned()) {
    throw BadField(field, value.is_number()
                              ? "is not a non-negative whole number"
                              : "is not a number");
  }
  const auto n = value.get<unsigned long long>();
  if (n > limit) {
    throw BadField(field, "is out of range");
  }
  return n;
}

constexpr auto kAny = std::numeric_limits<unsigned long long>::max();
constexpr unsigned long long kCountLimit = 65535;

unsigned long long required(const json &object, std::string_view field,
                            unsigned long long limit = kAny) {
  const auto found = object.find(field);
  if (found == object.end()) {
    throw BadField(field, "is missing");
  }
  return wholeNumber(*found, field, limit);
}

// Only an absent field gives nothing; one that is present but null or of another type still
// throws.
std::optional<unsigned long long> optional(const json &object,
                                           std::string_view field,
                                           unsigned long long limit = kAny) {
  const auto found = object.find(field);
  if (found == object.end()) {
    return std::nullopt;
  }
  return wholeNumber(*found, field, limit);
}

/// "0x3588" as a number.
std::uint64_t hexAddress(const json &value, std::string_view field) {
  if (!value.is_string()) {
    throw BadField(field, "is not a string");
  }
  const auto &text = value.get_ref<const std::string &>();
  // The length allows 1 to 16 digits after 0x, which fits 64 bits, so stoull cannot overflow. The
  // digit check matters because stoull would stop quietly at a stray character: 0x35g8 would pass
  // as 0x35. 0x3588 gives 13704.
  if (text.size() < 3 || text.size() > 18 || text.compare(0, 2, "0x") != 0 ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) !=
          std::string::npos) {
    throw BadField(field, "is not a hexadecimal address");
  }
  return std::stoull(text, nullptr, 16);
}

std::vector<Frame> stackOf(const json &object) {
  // A record without a stack is valid and gets an empty one. Each frame is a pair such as [2,
  // "0x3588"], and one bad frame rejects the whole record.
  const auto found = object.find("stack");
  if (found == object.end()) {
    return {};
  }
  if (!found->is_array()) {
    throw BadField("stack", "is not a list");
  }
  std::vector<Frame> stack;
  for (const json &frame : *found) {
    if (!frame.is_array() || frame.size() != 2) {
      throw BadField("stack", "holds a frame that is not [module, address]");
    }
    stack.push_back(
        {wholeNumber(frame[0], "stack", kAny), hexAddress(frame[1], "stack")});
  }
  return stack;
}

// Only seq, member and object must be present; the other fields fall back to zero, empty or no
// value.
Record recordFrom(const json &object) {
  Record record;
  record.seq = required(object, "seq");
  record.pid = optional(object, "pid").value_or(0);
  const auto name = object.find("member");
  if (name == object.end() || !name->is_string()) {
    throw BadField("member", "is missing");
  }
  const std::optional<Member> member =
      memberNamed(name->get_ref<const std::string &>());
  if (!member) {
    throw BadField("member", "names no traced member");
  }
  record.member = *member;
  record.object = required(object, "object");
  record.other = optional(object, "other");
  record.chars = bytesOf(object, "chars");
  // chars may hold just the beginning of the text, so count is a field of its own; without it, the
  // number of decoded bytes is used.
  record.count = static_cast<std::size_t>(
      optional(object, "count", kCountLimit).value_or(record.chars.size()));
  record.otherChars = bytesOf(object, "other_chars");
  record.otherCount =
      static_cast<std::size_t>(optional(object, "other_count", kCountLimit)
                                   .value_or(record.otherChars.size()));
  record.offset = optional(object, "offset", kCountLimit);
  record.stack = stackOf(object);
  record.module = bytesOf(object, "module");
  if (const auto address = object.find("address"); address != object.end()) {
    record.address = hexAddress(*address, "address");
  }
  return record;
}

ModuleLine moduleFrom(const json &object) {
  ModuleLine module;
  module.pid = required(object, "pid");
  module.id = required(object, "id");
  module.path = bytesOf(object, "path");
  // bytesOf returns an empty string for an absent path too, so both cases are refused here.
  if (module.path.empty()) {
    throw BadField("path", "is missing");
  }
  return module;
}

} // namespace

std::variant<Record, ModuleLine, std::string>
parseRecordLine(std::string_view line) {
  try {
    const json object = json::parse(line);
    // Valid JSON can also be a list or a bare number, which has no fields to look up.
    if (!object.is_object()) {
      return std::string("it is not a JSON object");
    }
    const auto kind = object.find("kind");
    // A line without a kind, or with another one, is read as a record.
    if (kind != object.end() && *kind == "module") {
      return moduleFrom(object);
    }
    return recordFrom(object);
  } catch (const json::exception &) {
    return std::string("it is not valid JSON");
  } catch (const std::exception &error) {
    return std::string(error.what());
  }
}

} // namespace viewer
