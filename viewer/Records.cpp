#include "Records.h"

#include "Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace viewer {

namespace {

using nlohmann::json;

/// The bytes a record's string stands for: the library writes each byte as
/// the character with the byte's value, U+0000 to U+00FF.
std::string bytesOf(const std::string &utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto first = static_cast<unsigned char>(utf8[i]);
    if (first < 0x80 || i + 1 >= utf8.size()) {
      bytes += static_cast<char>(first);
      ++i;
    } else if (first < 0xE0) { // two bytes: U+0080 to U+07FF
      const auto second = static_cast<unsigned char>(utf8[i + 1]);
      const unsigned point = ((first & 0x1FU) << 6U) | (second & 0x3FU);
      bytes += point <= 0xFF ? static_cast<char>(point) : '?';
      i += 2;
    } else { // beyond U+07FF: never written by the library
      bytes += '?';
      i += std::max<std::size_t>(1, utf8SequenceAt(utf8, i));
    }
  }
  return bytes;
}

Record recordFrom(const json &object) {
  Record record;
  record.seq = object.at("seq").get<unsigned long long>();
  record.pid = object.value("pid", 0LL);
  const auto name = object.at("member").get<std::string>();
  const std::optional<Member> member = memberNamed(name);
  if (!member) {
    throw std::runtime_error("unknown member \"" + name + "\"");
  }
  record.member = *member;
  record.object = object.at("object").get<unsigned long long>();
  if (object.contains("other")) {
    record.other = object["other"].get<unsigned long long>();
  }
  record.chars = bytesOf(object.value("chars", std::string()));
  record.count = object.value("count", record.chars.size());
  record.otherChars = bytesOf(object.value("other_chars", std::string()));
  record.otherCount = object.value("other_count", record.otherChars.size());
  if (object.contains("offset")) {
    record.offset = object["offset"].get<unsigned long long>();
  }
  record.module = bytesOf(object.value("module", std::string()));
  if (object.contains("address")) {
    record.address =
        std::stoull(object["address"].get<std::string>(), nullptr, 16);
  }
  return record;
}

} // namespace

Records readRecords(std::istream &in) {
  Records result;
  std::set<long long> others;
  std::optional<long long> firstPid;
  std::size_t lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (line.empty()) {
      continue;
    }
    try {
      Record record = recordFrom(json::parse(line));
      if (!firstPid) {
        firstPid = record.pid;
      }
      if (record.pid == *firstPid) {
        result.records.push_back(std::move(record));
      } else {
        others.insert(record.pid);
      }
    } catch (const std::exception &error) {
      result.problems.push_back("records line " + std::to_string(lineNumber) +
                                " is not a run record (" + error.what() +
                                "); it is left out");
    }
  }
  std::stable_sort(
      result.records.begin(), result.records.end(),
      [](const Record &a, const Record &b) { return a.seq < b.seq; });
  result.otherProcesses = others.size();
  return result;
}

} // namespace viewer
