/*
 * Turns one line of JSON into a Record, a ModuleLine or a sentence saying why it is neither.
 * parseRecordLine copies the line into a padded buffer, fieldsOf walks the object once and stores
 * the fields it knows, and moduleFrom or recordFrom then checks that the required ones are there.
 * The helpers throw on a bad value, and parseRecordLine turns that exception into the returned
 * sentence, so one bad line does not end the reading of a file.
 */
#include "records/Records.h"

#include <simdjson.h>

#include <cctype>
#include <limits>
#include <stdexcept>
#include <utility>

namespace viewer {

namespace {

namespace ondemand = simdjson::ondemand;

/// A record that is not one: says which field is wrong and how.
class BadField : public std::runtime_error {
public:
  BadField(std::string_view field, const std::string &what)
      : std::runtime_error("\"" + std::string(field) + "\" " + what) {}
};

constexpr auto kAny = std::numeric_limits<unsigned long long>::max();
// Bounds count, other_count and offset; the other whole numbers may fill 64 bits.
constexpr unsigned long long kCountLimit = 65535;

/// A field that must be a whole number from 0 to \p limit.
unsigned long long wholeNumber(ondemand::value value, std::string_view field,
                               unsigned long long limit = kAny) {
  ondemand::json_type type{};
  // Checked first so that a quoted "5" is told apart from -1 or 1.5, which are numbers but fail
  // the next check.
  if (value.type().get(type) != simdjson::SUCCESS ||
      type != ondemand::json_type::number) {
    throw BadField(field, "is not a number");
  }
  std::uint64_t n = 0;
  if (value.get_uint64().get(n) != simdjson::SUCCESS) {
    throw BadField(field, "is not a non-negative whole number");
  }
  if (n > limit) {
    throw BadField(field, "is out of range");
  }
  return n;
}

/// The bytes a record's string stands for: the library writes each byte as
/// the character with the byte's value, U+0000 to U+00FF.
std::string bytesOf(ondemand::value value, std::string_view field) {
  std::string_view utf8;
  if (value.get_string().get(utf8) != simdjson::SUCCESS) {
    throw BadField(field, "is not a string");
  }
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto first = static_cast<unsigned char>(utf8[i]);
    // Bytes below 0x80 stand for themselves. U+0080 to U+00FF take two bytes, led by C2 or C3: for
    // C3 A9, 3 << 6 gives 0xC0, and 0x29 from the second byte makes it the single byte 0xE9.
    if (first < 0x80) {
      bytes += static_cast<char>(first);
      ++i;
    } else if ((first == 0xC2 || first == 0xC3) && i + 1 < utf8.size()) {
      const auto second = static_cast<unsigned char>(utf8[i + 1]);
      bytes += static_cast<char>(((first & 0x1FU) << 6U) | (second & 0x3FU));
      i += 2;
    } else {
      // U+0100, for one, is C4 80: its lead byte is neither of the two accepted above.
      throw BadField(field, "holds a character beyond U+00FF");
    }
  }
  return bytes;
}

/// "0x3588" as a number.
std::uint64_t hexAddress(ondemand::value value, std::string_view field) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) {
    throw BadField(field, "is not a string");
  }
  // "0x" and 1 to 16 digits make 3 to 18 characters, so the shifts below cannot push a digit out
  // of the 64 bits.
  if (text.size() < 3 || text.size() > 18 || text.substr(0, 2) != "0x" ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) !=
          std::string_view::npos) {
    throw BadField(field, "is not a hexadecimal address");
  }
  std::uint64_t address = 0;
  for (const char digit : text.substr(2)) {
    const auto code = static_cast<unsigned char>(digit);
    const int nibble =
        std::isdigit(code) != 0 ? digit - '0' : std::tolower(code) - 'a' + 10;
    // Each digit moves the earlier ones up four bits: "0x1f" gives 1, then 16 | 15 = 31.
    address = address << 4U | static_cast<std::uint64_t>(nibble);
  }
  return address;
}

// Keeps the frames in the order given. An empty list gives an empty stack; one bad frame refuses
// the whole line.
std::vector<Frame> stackOf(ondemand::value value) {
  ondemand::array frames;
  if (value.get_array().get(frames) != simdjson::SUCCESS) {
    throw BadField("stack", "is not a list");
  }
  std::vector<Frame> stack;
  for (auto element : frames) {
    ondemand::array pair;
    if (element.get_array().get(pair) != simdjson::SUCCESS) {
      throw BadField("stack", "holds a frame that is not [module, address]");
    }
    Frame frame;
    std::size_t parts = 0;
    for (auto part : pair) {
      ondemand::value item;
      if (part.get(item) != simdjson::SUCCESS) {
        throw BadField("stack", "holds a frame that is not [module, address]");
      }
      // A third or later item is only counted, not read, so that the check after the loop refuses
      // the frame.
      if (parts == 0) {
        frame.module = wholeNumber(item, "stack");
      } else if (parts == 1) {
        frame.address = hexAddress(item, "stack");
      }
      ++parts;
    }
    if (parts != 2) {
      throw BadField("stack", "holds a frame that is not [module, address]");
    }
    stack.push_back(frame);
  }
  return stack;
}

/// The fields a line may have, read in any order.
struct Fields {
  // The optionals tell a missing field from one that is zero or empty, which required() depends
  // on.
  std::optional<std::string> kind;
  std::optional<unsigned long long> seq, pid, object, other, count, otherCount,
      offset, id;
  std::optional<std::string> member, chars, otherChars, module, path;
  std::optional<std::uint64_t> address;
  std::vector<Frame> stack;
  bool unwinding = false;
};

// Reads each value as its key comes up, because the on-demand parser moves only forward through
// the text. A key that occurs twice keeps its last value.
Fields fieldsOf(ondemand::object object) {
  Fields fields;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
      throw std::runtime_error("it is not valid JSON");
    }
    ondemand::value value;
    if (field.value().get(value) != simdjson::SUCCESS) {
      throw std::runtime_error("it is not valid JSON");
    }
    if (key == "kind") {
      fields.kind = bytesOf(value, key);
    } else if (key == "seq") {
      fields.seq = wholeNumber(value, key);
    } else if (key == "pid") {
      fields.pid = wholeNumber(value, key);
    } else if (key == "member") {
      fields.member = bytesOf(value, key);
    } else if (key == "object") {
      fields.object = wholeNumber(value, key);
    } else if (key == "other") {
      fields.other = wholeNumber(value, key);
    } else if (key == "count") {
      fields.count = wholeNumber(value, key, kCountLimit);
    } else if (key == "chars") {
      fields.chars = bytesOf(value, key);
    } else if (key == "other_count") {
      fields.otherCount = wholeNumber(value, key, kCountLimit);
    } else if (key == "other_chars") {
      fields.otherChars = bytesOf(value, key);
    } else if (key == "offset") {
      fields.offset = wholeNumber(value, key, kCountLimit);
    } else if (key == "stack") {
      fields.stack = stackOf(value);
    } else if (key == "module") {
      fields.module = bytesOf(value, key);
    } else if (key == "address") {
      fields.address = hexAddress(value, key);
    } else if (key == "id") {
      fields.id = wholeNumber(value, key);
    } else if (key == "path") {
      fields.path = bytesOf(value, key);
    } else if (key == "unwinding") {
      if (value.get_bool().get(fields.unwinding) != simdjson::SUCCESS) {
        throw BadField(key, "is not true or false");
      }
    }
    // Fields added later are skipped: the format only gains fields.
  }
  return fields;
}

// Moves the value out and leaves the optional set, so a string field should be asked for only
// once.
template <typename T>
T required(std::optional<T> &field, std::string_view name) {
  if (!field) {
    throw BadField(name, "is missing");
  }
  return std::move(*field);
}

// Only seq, member, object, count and chars are required; the rest take a default or stay absent.
Record recordFrom(Fields fields) {
  Record record;
  record.seq = required(fields.seq, "seq");
  record.pid = fields.pid.value_or(0);
  const std::optional<Member> member =
      memberNamed(required(fields.member, "member"));
  if (!member) {
    throw BadField("member", "names no traced member");
  }
  record.member = *member;
  record.object = required(fields.object, "object");
  record.other = fields.other;
  record.count = static_cast<std::size_t>(required(fields.count, "count"));
  record.chars = required(fields.chars, "chars");
  record.otherChars = std::move(fields.otherChars).value_or(std::string());
  // Needs otherChars to be set already: without other_count, the number of decoded bytes is used,
  // so other_chars "abc" alone gives 3.
  record.otherCount = static_cast<std::size_t>(
      fields.otherCount.value_or(record.otherChars.size()));
  record.offset = fields.offset;
  record.unwinding = fields.unwinding;
  record.stack = std::move(fields.stack);
  record.module = std::move(fields.module).value_or(std::string());
  record.address = fields.address;
  return record;
}

// Unlike a record, a module line must give its pid: an id has meaning only within its process, so
// 0 would not do as a default.
ModuleLine moduleFrom(Fields &fields) {
  ModuleLine module;
  module.pid = required(fields.pid, "pid");
  module.id = required(fields.id, "id");
  module.path = required(fields.path, "path");
  if (module.path.empty()) {
    throw BadField("path", "is empty");
  }
  return module;
}

} // namespace

std::variant<Record, ModuleLine, std::string>
parseRecordLine(std::string_view line) {
  // The parser reads a little past the end of its input: a copy with room.
  static thread_local ondemand::parser parser;
  // Kept between calls, one per thread, to reuse its memory. The document points into it, so
  // results must own their strings, as Record and ModuleLine do.
  static thread_local std::string withRoom;
  withRoom.assign(line);
  withRoom.append(simdjson::SIMDJSON_PADDING, '\0');
  try {
    ondemand::document document;
    ondemand::object object;
    // The parser is told both the line's real length and the larger size of the buffer, so the
    // padding is not read as JSON.
    if (parser.iterate(withRoom.data(), line.size(), withRoom.size())
                .get(document) != simdjson::SUCCESS ||
        document.get_object().get(object) != simdjson::SUCCESS) {
      return std::string("it is not a JSON object");
    }
    Fields fields = fieldsOf(object);
    // Any other kind, or none at all, is read as a record.
    if (fields.kind == std::optional<std::string>("module")) {
      return moduleFrom(fields);
    }
    return recordFrom(std::move(fields));
  } catch (const simdjson::simdjson_error &) {
    // simdjson_error is itself a std::exception, so this clause must come before the general one
    // to keep its own wording.
    return std::string("it is not valid JSON");
  } catch (const std::exception &error) {
    return std::string(error.what());
  }
}

} // namespace viewer
