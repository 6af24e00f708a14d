// The tests' readers of the JSON that the library and the viewer write: the
// one file that includes nlohmann/json, which takes long to compile, so
// that it is compiled once for every test that reads JSON.
#include "PageData.h"
#include "RecordLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

using nlohmann::json;

/// The bytes that a JSON string of the records stands for: each character,
/// U+0000 to U+00FF, is one byte. nlohmann/json gives the string as UTF-8,
/// so each character is one byte below 0x80 and two from 0x80 on.
std::string bytesOf(const std::string &utf8, const std::string &line) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Every byte of a character beyond U+007F is 0x80 or more in UTF-8, so a byte below that is a
    // whole character and is copied as it is.
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      // The increment consumes the second byte here, so the loop does not meet it again as a lead
      // byte.
      const auto next = static_cast<unsigned char>(utf8[++i]);
      // The lead gives the top two bits and the next byte the low six. For U+00E9, written C3 A9,
      // that is (3 << 6) | 0x29 = 0xE9.
      bytes += static_cast<char>(((lead & 0x03U) << 6U) | (next & 0x3FU));
    } else {
      // The loop moves on by a single byte from here, so a three-byte character such as E2 82 AC
      // reports three failures and adds nothing to the result.
      ADD_FAILURE() << "a character beyond U+00FF in " << line;
    }
  }
  return bytes;
}

/// Whether \p value is a JSON value of the kind that T holds.
template <typename T> bool holds(const json &value) {
  // The library holds a parsed integer without a minus sign as unsigned and counts it as an
  // integer too. So 5 passes for both long and unsigned long long, while -5 passes for long alone.
  if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string();
  } else if constexpr (std::is_unsigned_v<T>) {
    return value.is_number_unsigned();
  } else {
    return value.is_number_integer();
  }
}

/// The member \p name of \p object, as a T. Missing, it is nothing, and
/// fails the test if it is \p required; of another kind, it fails the test.
template <typename T>
std::optional<T> memberOf(const json &object, const char *name, bool required,
                          const std::string &line) {
  const auto found = object.find(name);
  if (found == object.end()) {
    if (required) {
      ADD_FAILURE() << "no \"" << name << "\" in " << line;
    }
    return std::nullopt;
  }
  // The kind is checked before get, which would throw on a string asked for as a number and
  // quietly convert one kind of number to another.
  if (!holds<T>(*found)) {
    ADD_FAILURE() << "\"" << name << "\" of another type in " << line;
    return std::nullopt;
  }
  return found->get<T>();
}

/// The member \p name, which the format requires, of \p object.
template <typename T>
T required(const json &object, const char *name, const std::string &line) {
  // The failure has already been reported by memberOf and does not stop the test, so parsing goes
  // on with 0 or an empty string.
  return memberOf<T>(object, name, true, line).value_or(T());
}

/// The address that \p hex writes as "0x" and hexadecimal digits.
std::uintptr_t addressOf(const std::string &hex, const std::string &line) {
  char *end = nullptr;
  // Without the prefix strtoull is not called and end stays null, which the check below reports.
  // "0x1f" gives 31.
  const unsigned long long address =
      hex.rfind("0x", 0) == 0 ? std::strtoull(hex.c_str() + 2, &end, 16) : 0;
  // The null test must come first, since the last condition reads through end. The second catches
  // "0x" with no digits, the third a tail such as the "g" of "0x1g".
  if (end == nullptr || end == hex.c_str() + 2 || *end != '\0') {
    ADD_FAILURE() << "an address not written 0x... in " << line;
  }
  return address;
}

/// The modules that each copy of the library in each process has described
/// so far: (pid, recorder, id) to path.
using Described =
    std::map<std::tuple<long, unsigned long long, long>, std::string>;

ModuleLine moduleOf(const json &object, const std::string &line,
                    Described &described) {
  ModuleLine module;
  module.text = line;
  module.pid = required<long>(object, "pid", line);
  module.recorder = required<unsigned long long>(object, "recorder", line);
  module.id = required<long>(object, "id", line);
  module.path = bytesOf(required<std::string>(object, "path", line), line);
  // The check also does the work: emplace enters the path that stackOf later looks up. A repeated
  // key fails the test and leaves the first path in place.
  EXPECT_TRUE(
      described
          .emplace(std::make_tuple(module.pid, module.recorder, module.id),
                   module.path)
          .second)
      << "a module described twice: " << line;
  return module;
}

/// The frames of \p stack, a JSON array of [module id, "0x..."] pairs.
std::vector<StackFrame> stackOf(const json &stack, long pid,
                                unsigned long long recorder,
                                const std::string &line,
                                const Described &described) {
  std::vector<StackFrame> frames;
  if (!stack.is_array()) {
    ADD_FAILURE() << "a stack that is not an array in " << line;
    return frames;
  }
  for (const json &frame : stack) {
    // The size is tested before frame[0] and frame[1] are read, because indexing a constant JSON
    // array past its end is undefined.
    if (!frame.is_array() || frame.size() != 2 || !holds<long>(frame[0]) ||
        !holds<std::string>(frame[1])) {
      ADD_FAILURE() << "a frame that is not [id, \"0x...\"] in " << line;
      continue;
    }
    // The same id may name different modules in two processes or two recorders, so the key takes
    // all three numbers.
    const auto found =
        described.find(std::make_tuple(pid, recorder, frame[0].get<long>()));
    if (found == described.end()) {
      ADD_FAILURE() << "a frame in a module not described yet: " << line;
      continue;
    }
    frames.push_back(
        {found->second, addressOf(frame[1].get<std::string>(), line)});
  }
  return frames;
}

// The pid and recorder must be read before the stack, whose frames are looked up under them.
// Members read with false may be absent and then stay empty, which keeps a missing "other" apart
// from 0.
Record recordOf(const json &object, const std::string &line,
                const Described &described) {
  Record record;
  record.text = line;
  record.seq = required<unsigned long long>(object, "seq", line);
  record.pid = required<long>(object, "pid", line);
  record.recorder = required<unsigned long long>(object, "recorder", line);
  record.member = required<std::string>(object, "member", line);
  record.object = required<unsigned long long>(object, "object", line);
  record.other = memberOf<unsigned long long>(object, "other", false, line);
  record.offset = memberOf<unsigned long long>(object, "offset", false, line);
  record.count = required<unsigned long long>(object, "count", line);
  record.chars = bytesOf(required<std::string>(object, "chars", line), line);
  if (const auto module =
          memberOf<std::string>(object, "module", false, line)) {
    record.module = bytesOf(*module, line);
  }
  if (const auto hex = memberOf<std::string>(object, "address", false, line)) {
    record.address = addressOf(*hex, line);
  }
  const auto stack = object.find("stack");
  if (stack != object.end()) {
    record.stack =
        stackOf(*stack, record.pid, record.recorder, line, described);
  }
  return record;
}

} // namespace

// One pass in file order, with the described modules carried from line to line, is what makes a
// frame fail when its module's line comes only later.
RecordLines parseRecordLines(const std::string &content) {
  RecordLines lines;
  Described described;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions off, malformed text gives a discarded value, which is not an object. An
    // empty line ends up there as well.
    const json parsed = json::parse(line, nullptr, false);
    if (!parsed.is_object()) {
      ADD_FAILURE() << "not a record: " << line;
      continue;
    }
    if (memberOf<std::string>(parsed, "kind", false, line) == "module") {
      lines.modules.push_back(moduleOf(parsed, line, described));
    } else {
      lines.records.push_back(recordOf(parsed, line, described));
    }
  }
  // getline returns the last line alike with or without its line feed, so this has to look at the
  // content itself. Empty content passes.
  if (!content.empty() && content.back() != '\n') {
    ADD_FAILURE() << "the last line has no line feed";
  }
  return lines;
}

PageData parsePageData(const std::string &text) {
  PageData data;
  const json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_object()) {
    ADD_FAILURE() << "not a JSON object: " << text;
    return data;
  }
  const auto texts = parsed.find("texts");
  const auto lines = parsed.find("lines");
  if (texts == parsed.end() || !texts->is_array() || lines == parsed.end() ||
      !lines->is_array()) {
    ADD_FAILURE() << "no arrays \"texts\" and \"lines\" in " << text;
    return data;
  }
  for (const json &entry : *texts) {
    EXPECT_TRUE(entry.is_string()) << entry;
    // A wrong entry still takes a place, so the texts after it keep their indices.
    data.texts.push_back(entry.is_string() ? entry.get<std::string>() : "");
  }
  for (const json &line : *lines) {
    std::vector<std::size_t> &fields = data.lines.emplace_back();
    EXPECT_TRUE(line.is_array()) << line;
    for (const json &field : line) {
      EXPECT_TRUE(field.is_number_unsigned()) << line;
      fields.push_back(field.is_number_unsigned() ? field.get<std::size_t>()
                                                  : 0);
    }
  }
  for (const json &kind : parsed.value("kinds", json::array())) {
    auto &patterns = data.kinds.emplace_back();
    EXPECT_TRUE(kind.is_object()) << kind;
    bool avoidable = false;
    for (const json &arrow : kind.value("arrows", json::array())) {
      // An arrow counts when its third element is a string containing "avoidable"; shorter arrows
      // are passed over before that element is read. One such arrow is enough for the kind.
      avoidable = avoidable || (arrow.size() > 2 && arrow[2].is_string() &&
                                arrow[2].get<std::string>().find("avoidable") !=
                                    std::string::npos);
    }
    data.kindsAvoidable.push_back(avoidable);
    for (const auto &[name, pattern] : kind.items()) {
      // Members that are neither string nor null, such as the "arrows" array, are left out of the
      // patterns.
      if (pattern.is_string()) {
        patterns[name] = pattern.get<std::string>();
      } else if (pattern.is_null()) {
        patterns[name] = std::nullopt;
      }
    }
  }
  const json fields = parsed.value("fields", json::object());
  const json names = fields.value("line", json::array());
  for (std::size_t k = 0; k < names.size(); ++k) {
    data.lineFields[names[k].get<std::string>()] = k;
  }
  std::size_t where = 0;
  const json statementNames = fields.value("statement", json::array());
  for (std::size_t k = 0; k < statementNames.size(); ++k) {
    where = statementNames[k] == "where" ? k : where;
  }
  for (const json &statement : parsed.value("statements", json::array())) {
    // The size test guards the index: with names ["line", "where"], where is 1 and a statement
    // needs at least two elements.
    const bool placed = statement.is_array() && statement.size() > where &&
                        statement[where].is_string();
    EXPECT_TRUE(placed) << statement;
    data.statementPlaces.push_back(placed ? statement[where].get<std::string>()
                                          : "");
  }
  return data;
}

// An unknown name fails the test, whereas a line too short for a known field just gives 0: with
// the field at position 3, the line [2, 5] yields 0. An index i beyond the lines throws.
std::size_t PageData::field(std::size_t i, const std::string &name) const {
  const std::vector<std::size_t> &line = lines.at(i);
  const auto found = lineFields.find(name);
  EXPECT_NE(found, lineFields.end()) << "no field named " << name;
  return found != lineFields.end() && found->second < line.size()
             ? line[found->second]
             : 0;
}

std::vector<std::size_t> PageData::avoidableLines() const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line's "kind" is an index into the kinds, and kindsAvoidable has one entry for each of
    // them in the same order.
    if (kindsAvoidable.at(field(i, "kind"))) {
      found.push_back(i);
    }
  }
  return found;
}

std::vector<FillCase> readFillCases(const std::string &path) {
  std::ifstream file(path);
  const json parsed = json::parse(file, nullptr, false);
  std::vector<FillCase> cases;
  EXPECT_TRUE(parsed.is_array()) << path;
  // A file that cannot be opened or parsed has failed the check above, and the empty array then
  // makes the loop do nothing.
  for (const json &entry : parsed.is_array() ? parsed : json::array()) {
    FillCase &fillCase = cases.emplace_back();
    fillCase.pattern = entry.value("pattern", "");
    fillCase.filled = entry.value("filled", "");
    // The object is held in a variable because items() only refers to it; a temporary could be
    // gone before the loop reads it.
    const json values = entry.value("values", json::object());
    for (const auto &[name, value] : values.items()) {
      fillCase.values[name] = value.get<std::string>();
    }
  }
  return cases;
}
