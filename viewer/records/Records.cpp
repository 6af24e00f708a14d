#include "records/Records.h"
#include "views/Wording.h"

#include <simdjson.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace viewer {

namespace {

namespace ondemand = simdjson::ondemand;

/// A line that is not a record: says why, and which field is wrong, if
/// one is.
class Refused : public std::runtime_error {
public:
  explicit Refused(RecordProblem problem, std::string_view field = {})
      : std::runtime_error(recordProblemText(problem, field)) {}
};

constexpr auto kAny = std::numeric_limits<unsigned long long>::max();
// Bounds count, other_count and offset; the other whole numbers may fill 64 bits.
constexpr unsigned long long kCountLimit = 65535;

/// A field that must be a whole number from 0 to \p limit.
unsigned long long wholeNumber(ondemand::value value, std::string_view field,
                               unsigned long long limit = kAny) {
  std::uint64_t n = 0;
  // A value that is not one is left unread, for its type to tell why.
  if (value.get_uint64().get(n) != simdjson::SUCCESS) {
    ondemand::json_type type{};
    if (value.type().get(type) != simdjson::SUCCESS ||
        type != ondemand::json_type::number) {
      throw Refused(RecordProblem::notANumber, field);
    }
    throw Refused(RecordProblem::notAWholeNumber, field);
  }
  if (n > limit) {
    throw Refused(RecordProblem::outOfRange, field);
  }
  return n;
}

/// A string field's text as JSON gives it, in UTF-8: valid until the
/// parser reads the next line.
std::string_view utf8Of(ondemand::value value, std::string_view field) {
  std::string_view utf8;
  if (value.get_string().get(utf8) != simdjson::SUCCESS) {
    throw Refused(RecordProblem::notAString, field);
  }
  return utf8;
}

/// The first byte of \p utf8 that is not an ASCII character, or its end.
std::string_view::const_iterator firstWide(std::string_view utf8) {
  return std::find_if(utf8.begin(), utf8.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80;
  });
}

/// The bytes a record's string stands for, from its text \p utf8: the
/// library writes each byte as the character with the byte's value, U+0000
/// to U+00FF.
std::string bytesIn(std::string_view utf8, std::string_view field) {
  // Most strings are ASCII, each byte its own character.
  const auto wide = firstWide(utf8);
  std::string bytes(utf8.begin(), wide);
  for (auto i = static_cast<std::size_t>(wide - utf8.begin());
       i < utf8.size();) {
    const auto first = static_cast<unsigned char>(utf8[i]);
    if (first < 0x80) {
      bytes += static_cast<char>(first);
      ++i;
    } else if ((first == 0xC2 || first == 0xC3) && i + 1 < utf8.size()) {
      const auto second = static_cast<unsigned char>(utf8[i + 1]);
      bytes += static_cast<char>(((first & 0x1FU) << 6U) | (second & 0x3FU));
      i += 2;
    } else {
      throw Refused(RecordProblem::beyondLatin1, field);
    }
  }
  return bytes;
}

std::string bytesOf(ondemand::value value, std::string_view field) {
  return bytesIn(utf8Of(value, field), field);
}

/// A name the format gives in ASCII ("constructor", "module"): the text
/// itself, after the checks bytesOf() makes. A name with other characters
/// is none of those it is compared with, in UTF-8 as in bytes.
std::string_view nameOf(ondemand::value value, std::string_view field) {
  const std::string_view utf8 = utf8Of(value, field);
  if (firstWide(utf8) != utf8.end()) {
    bytesIn(utf8, field);
  }
  return utf8;
}

/// The value of the hexadecimal digit \p digit, or -1 if it is none.
int hexDigit(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

/// "0x3588" as a number.
std::uint64_t hexAddress(ondemand::value value, std::string_view field) {
  const std::string_view text = utf8Of(value, field);
  if (text.size() < 3 || text.size() > 18 || text.substr(0, 2) != "0x") {
    throw Refused(RecordProblem::notAnAddress, field);
  }
  std::uint64_t address = 0;
  for (const char digit : text.substr(2)) {
    const int nibble = hexDigit(digit);
    if (nibble < 0) {
      throw Refused(RecordProblem::notAnAddress, field);
    }
    address = address << 4U | static_cast<std::uint64_t>(nibble);
  }
  return address;
}

std::vector<Frame> stackOf(ondemand::value value) {
  ondemand::array frames;
  if (value.get_array().get(frames) != simdjson::SUCCESS) {
    throw Refused(RecordProblem::notAList, "stack");
  }
  // Gathered where a record's frames are always gathered, then copied at
  // their size: one allocation a record.
  static thread_local std::vector<Frame> stack;
  stack.clear();
  for (auto element : frames) {
    ondemand::array pair;
    if (element.get_array().get(pair) != simdjson::SUCCESS) {
      throw Refused(RecordProblem::notAFrame, "stack");
    }
    Frame frame;
    std::size_t parts = 0;
    for (auto part : pair) {
      ondemand::value item;
      if (part.get(item) != simdjson::SUCCESS) {
        throw Refused(RecordProblem::notAFrame, "stack");
      }
      if (parts == 0) {
        frame.module = wholeNumber(item, "stack");
      } else if (parts == 1) {
        frame.address = hexAddress(item, "stack");
      }
      ++parts;
    }
    if (parts != 2) {
      throw Refused(RecordProblem::notAFrame, "stack");
    }
    stack.push_back(frame);
  }
  return {stack.begin(), stack.end()};
}

/// The fields a line may have, read in any order.
struct Fields {
  /// Valid until the parser reads the next line.
  std::optional<std::string_view> kind, member, type;
  std::optional<unsigned long long> seq, pid, recorder, thread, object, other,
      count, otherCount, offset, id;
  std::optional<std::string> chars, otherChars, module, path;
  std::optional<std::uint64_t> address;
  std::vector<Frame> stack;
  bool unwinding = false;
};

Fields fieldsOf(ondemand::object object) {
  Fields fields;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
      throw Refused(RecordProblem::notJson);
    }
    ondemand::value value;
    if (field.value().get(value) != simdjson::SUCCESS) {
      throw Refused(RecordProblem::notJson);
    }
    if (key == "kind") {
      fields.kind = nameOf(value, key);
    } else if (key == "seq") {
      fields.seq = wholeNumber(value, key);
    } else if (key == "pid") {
      fields.pid = wholeNumber(value, key);
    } else if (key == "recorder") {
      fields.recorder = wholeNumber(value, key);
    } else if (key == "thread") {
      fields.thread = wholeNumber(value, key);
    } else if (key == "member") {
      fields.member = nameOf(value, key);
    } else if (key == "type") {
      fields.type = nameOf(value, key);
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
        throw Refused(RecordProblem::notTrueOrFalse, key);
      }
    }
    // Fields added later are skipped: the format only gains fields.
  }
  return fields;
}

template <typename T>
T required(std::optional<T> &field, std::string_view name) {
  if (!field) {
    throw Refused(RecordProblem::missing, name);
  }
  return std::move(*field);
}

Record recordFrom(Fields fields) {
  Record record;
  record.seq = required(fields.seq, "seq");
  record.pid = fields.pid.value_or(0);
  record.recorder = fields.recorder.value_or(0);
  record.thread = fields.thread.value_or(0);
  const std::optional<Member> member =
      memberNamed(required(fields.member, "member"));
  if (!member) {
    throw Refused(RecordProblem::noSuchMember, "member");
  }
  record.member = *member;
  if (fields.type) {
    const std::optional<Type> type = typeNamed(*fields.type);
    if (!type) {
      throw Refused(RecordProblem::noSuchType, "type");
    }
    record.type = *type;
  }
  record.object = required(fields.object, "object");
  record.other = fields.other;
  record.count = static_cast<std::size_t>(required(fields.count, "count"));
  record.chars = required(fields.chars, "chars");
  record.otherChars = std::move(fields.otherChars).value_or(std::string());
  record.otherCount = static_cast<std::size_t>(
      fields.otherCount.value_or(record.otherChars.size()));
  record.offset = fields.offset;
  record.unwinding = fields.unwinding;
  record.stack = std::move(fields.stack);
  record.module = std::move(fields.module).value_or(std::string());
  record.address = fields.address;
  return record;
}

ModuleLine moduleFrom(Fields &fields) {
  ModuleLine module;
  module.pid = required(fields.pid, "pid");
  module.recorder = fields.recorder.value_or(0);
  module.id = required(fields.id, "id");
  module.path = required(fields.path, "path");
  if (module.path.empty()) {
    throw Refused(RecordProblem::empty, "path");
  }
  return module;
}

} // namespace

std::variant<Record, ModuleLine, std::string>
parseRecordLine(std::string_view line, std::size_t readableAfter) {
  // The parser reads a little past the end of its input, whatever is
  // there: the line is read where it lies if that much follows it, and
  // otherwise from a copy with room.
  static thread_local ondemand::parser parser;
  static thread_local std::string withRoom;
  const char *text = line.data();
  std::size_t room = line.size() + readableAfter;
  if (readableAfter < simdjson::SIMDJSON_PADDING) {
    withRoom.assign(line);
    withRoom.append(simdjson::SIMDJSON_PADDING, '\0');
    text = withRoom.data();
    room = withRoom.size();
  }
  try {
    ondemand::document document;
    ondemand::object object;
    if (parser.iterate(text, line.size(), room).get(document) !=
            simdjson::SUCCESS ||
        document.get_object().get(object) != simdjson::SUCCESS) {
      return recordProblemText(RecordProblem::notAnObject);
    }
    Fields fields = fieldsOf(object);
    if (fields.kind == std::optional<std::string_view>("module")) {
      return moduleFrom(fields);
    }
    return recordFrom(std::move(fields));
  } catch (const simdjson::simdjson_error &) {
    return recordProblemText(RecordProblem::notJson);
  } catch (const std::exception &error) {
    return std::string(error.what());
  }
}

} // namespace viewer
