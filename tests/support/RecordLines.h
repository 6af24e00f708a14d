// Reads a run records file as the format defines it, without any other
// reader: one JSON object per line, each string's characters standing for
// bytes of the same value.
#ifndef TRACED_STRING_TESTS_RECORDLINES_H
#define TRACED_STRING_TESTS_RECORDLINES_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

/// The lines of a records file: the module lines and the records, each in
/// the file's order.
struct RecordLines {
  std::vector<nlohmann::json> all;     ///< every line
  std::vector<nlohmann::json> modules; ///< "kind":"module"
  std::vector<nlohmann::json> records; ///< every other line
};

/// Every line of \p content, parsed; a line that is not a whole JSON object
/// fails the test.
inline RecordLines parseRecordLines(const std::string &content) {
  RecordLines lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_object()) {
      ADD_FAILURE() << "not a record: " << line;
      continue;
    }
    lines.all.push_back(parsed);
    (parsed.value("kind", "") == "module" ? lines.modules : lines.records)
        .push_back(std::move(parsed));
  }
  if (!content.empty() && content.back() != '\n') {
    ADD_FAILURE() << "the last line has no line feed";
  }
  return lines;
}

/// The bytes that a JSON string of the records stands for: each character,
/// U+0000 to U+00FF, is one byte. nlohmann/json gives the string as UTF-8,
/// so each character is one byte below 0x80 and two from 0x80 on.
inline std::string bytesOf(const nlohmann::json &text) {
  const std::string utf8 = text.get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      bytes += static_cast<char>(((lead & 0x03U) << 6U) | (next & 0x3FU));
    } else {
      ADD_FAILURE() << "a character beyond U+00FF in " << text;
    }
  }
  return bytes;
}

/// One frame of a record's call stack: the module's path, and the address
/// as that module's debug information counts addresses.
struct StackFrame {
  std::string module;
  std::uintptr_t address = 0;
};

/// The call stack of each record, in the file's order, with each frame's
/// module path from the module lines. A frame whose module the record's
/// process has not described before it fails the test, as does a module id
/// described twice by one process.
inline std::vector<std::vector<StackFrame>> stacksOf(const RecordLines &lines) {
  std::map<std::pair<long, long>, std::string> described; // (pid, id)
  std::vector<std::vector<StackFrame>> stacks;
  for (const nlohmann::json &line : lines.all) {
    const long pid = line["pid"].get<long>();
    if (line.value("kind", "") == "module") {
      EXPECT_TRUE(described
                      .emplace(std::make_pair(pid, line["id"].get<long>()),
                               bytesOf(line["path"]))
                      .second)
          << line;
      continue;
    }
    std::vector<StackFrame> &stack = stacks.emplace_back();
    for (const nlohmann::json &frame : line.value("stack", nlohmann::json())) {
      const auto found =
          described.find(std::make_pair(pid, frame[0].get<long>()));
      if (found == described.end()) {
        ADD_FAILURE() << "a frame in a module not described yet: " << line;
        continue;
      }
      const std::string hex = frame[1].get<std::string>();
      EXPECT_EQ(hex.rfind("0x", 0), 0U) << line;
      stack.push_back({found->second, std::stoull(hex, nullptr, 16)});
    }
  }
  return stacks;
}

#endif // TRACED_STRING_TESTS_RECORDLINES_H
