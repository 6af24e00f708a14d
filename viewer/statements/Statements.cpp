#include "statements/Statements.h"

#include "text/Text.h"

#include <map>
#include <utility>

namespace viewer {

namespace {

/// Headers and sources the system installed: the standard library's, and
/// any other under /usr.
bool isSystemFile(std::string_view file) { return startsWith(file, "/usr/"); }

/// The members of String itself, which the library's own code calls.
bool isStringMember(std::string_view function) {
  return startsWith(function, "String::");
}

/// "Person" for "Person::Person(Person const&)", "Person::operator=(Person
/// const&)" or "Person::~Person()": a special member, which the compiler
/// may have written. Empty for any other function.
std::string specialMemberClass(std::string_view function) {
  const std::size_t open = function.find('(');
  const std::string_view name = function.substr(0, open);
  const std::size_t colons = name.rfind("::");
  if (colons == std::string_view::npos || colons == 0) {
    return {};
  }
  const std::string_view owner = name.substr(0, colons);
  const std::string_view member = name.substr(colons + 2);
  const std::size_t ownerStart = owner.rfind("::");
  const std::string_view className = ownerStart == std::string_view::npos
                                         ? owner
                                         : owner.substr(ownerStart + 2);
  if (member == className || member == "~" + std::string(className) ||
      member == "operator=") {
    return std::string(className);
  }
  return {};
}

/// Whether \p text is the head of a class definition: the line that a
/// member the compiler wrote is placed at.
bool isClassHead(std::string_view text, const std::string &className) {
  for (const std::string_view key : {"struct ", "class "}) {
    const std::size_t at = text.find(key);
    if (at != std::string_view::npos &&
        text.substr(at + key.size()).substr(0, className.size()) == className) {
      return true;
    }
  }
  return false;
}

/// \p text without a comment at its end: the statement alone. Quoted
/// literals are skipped, so that "//" inside one stays.
std::string_view withoutComment(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < text.size() &&
               (text[i + 1] == '/' || text[i + 1] == '*')) {
      return text.substr(0, i);
    }
  }
  return text;
}

std::string relativeTo(const std::string &directory, const std::string &file) {
  const std::string prefix = directory + "/";
  return startsWith(file, prefix) && !directory.empty()
             ? file.substr(prefix.size())
             : file;
}

} // namespace

std::optional<Statement> statementOf(const std::vector<SourceFrame> &frames,
                                     const std::string &directory,
                                     const SourceLines &source) {
  std::string memberOf;
  for (const SourceFrame &frame : frames) {
    if (frame.line == 0 || isSystemFile(frame.file) ||
        isStringMember(frame.function)) {
      continue;
    }
    const std::optional<std::string> text = source(frame.file, frame.line);
    if (!text) {
      continue; // no source to show: not the program's own code
    }
    const std::string special = specialMemberClass(frame.function);
    if (!special.empty() && isClassHead(*text, special)) {
      memberOf = special; // written by the compiler: its caller is the place
      continue;
    }
    Statement statement;
    statement.path = frame.file;
    statement.file = relativeTo(directory, frame.file);
    statement.line = frame.line;
    statement.text = std::string(trimmed(withoutComment(*text)));
    statement.memberOf = memberOf;
    return statement;
  }
  return std::nullopt;
}

DebugInfoStatements::DebugInfoStatements(std::string folder)
    : directory(std::move(folder)), source(sourceFilesOnDisk()) {}

std::vector<DebugInfoStatements::Place>
DebugInfoStatements::framesOf(const Model &model, const Record &record) {
  // A return address is the instruction after the call: the one before it
  // belongs to the call's own line.
  std::vector<Place> places;
  for (const Frame &frame : record.stack) {
    const auto module = model.modules.find({record.pid, frame.module});
    if (module != model.modules.end() && frame.address > 0) {
      places.emplace_back(&module->second, frame.address - 1);
    }
  }
  if (record.stack.empty() && !record.module.empty() && record.address &&
      *record.address > 0) {
    places.emplace_back(&record.module, *record.address - 1);
  }
  return places;
}

std::size_t
DebugInfoStatements::CallHash::operator()(const Call &called) const {
  std::size_t hash = called.size();
  for (const std::uint64_t part : called) {
    hash = hash * 1000003U ^ std::hash<std::uint64_t>()(part);
  }
  return hash;
}

void DebugInfoStatements::callOf(const Record &record, Call &called) {
  called.resize(1 + 2 * record.stack.size());
  called[0] = record.pid;
  std::size_t k = 1;
  for (const Frame &frame : record.stack) {
    called[k++] = frame.module;
    called[k++] = frame.address;
  }
}

void DebugInfoStatements::prepare(const Model &model, std::size_t first) {
  std::map<std::string, std::vector<std::uint64_t>> unknown;
  for (std::size_t i = first; i < model.records.size(); ++i) {
    const Record &record = model.records[i];
    // The same calls recur, in any loop: each is looked up once.
    if (!record.stack.empty()) {
      callOf(record, call);
      if (!prepared.insert(call).second) {
        continue;
      }
    }
    for (const auto &[module, address] : framesOf(model, record)) {
      auto &known = frames[*module];
      if (known.emplace(address, std::vector<SourceFrame>{}).second) {
        // cppcheck-suppress useStlAlgorithm ; the test above also records it
        unknown[*module].push_back(address);
      }
    }
  }
  for (const auto &[module, addresses] : unknown) {
    auto answers = symbolizer.frames(module, addresses);
    for (std::size_t k = 0; k < addresses.size(); ++k) {
      frames[module][addresses[k]] = std::move(answers[k]);
    }
  }
}

std::optional<Statement> DebugInfoStatements::lookUp(const Model &model,
                                                     const Record &record) {
  std::vector<SourceFrame> chain;
  for (const auto &[module, address] : framesOf(model, record)) {
    const auto &answer = frames[*module][address];
    chain.insert(chain.end(), answer.begin(), answer.end());
  }
  return statementOf(chain, directory, source);
}

const Statement *DebugInfoStatements::place(const Model &model,
                                            std::size_t record) {
  const Record &called = model.records[record];
  // Records from before stacks existed name only a constructor's caller.
  if (called.stack.empty()) {
    const auto key = std::make_pair(called.module,
                                    called.address.value_or(std::uint64_t{0}));
    auto found = placedByCaller.find(key);
    if (found == placedByCaller.end()) {
      found = placedByCaller.emplace(key, lookUp(model, called)).first;
    }
    return found->second ? &*found->second : nullptr;
  }
  callOf(called, call);
  auto found = placed.find(call);
  if (found == placed.end()) {
    found = placed.emplace(call, lookUp(model, called)).first;
  }
  return found->second ? &*found->second : nullptr;
}

} // namespace viewer
