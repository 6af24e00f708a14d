#include "statements/Statements.h"

#include "statements/LibraryCalls.h"
#include "text/Text.h"

#include <algorithm>
#include <map>
#include <utility>

namespace viewer {

namespace {

/// Headers and sources the system installed: the standard library's, and
/// any other under /usr.
bool isSystemFile(std::string_view file) { return startsWith(file, "/usr/"); }

/// The members of String and MovableString themselves, which the
/// library's own code calls.
bool isStringMember(std::string_view function) {
  return startsWith(function, "String::") ||
         startsWith(function, "MovableString::");
}

/// Whether \p function's name is reserved to the implementation: begins
/// with two underscores or one and a capital letter.
bool isReservedName(std::string_view function) {
  return function.size() >= 2 && function[0] == '_' &&
         (function[1] == '_' || (function[1] >= 'A' && function[1] <= 'Z'));
}

/// Whether \p frame is a member declared `= default` at its line \p text:
/// clang++ 14 does not write DW_AT_defaulted, which g++ does.
bool isDefaultedMember(const SourceFrame &frame, std::string_view text) {
  if (frame.declaredBy.empty()) {
    return false;
  }
  std::string spaceless;
  for (const char c : text) {
    if (c != ' ' && c != '\t') {
      spaceless += c;
    }
  }
  return spaceless.find("=default;") != std::string::npos;
}

/// Gives \p visit the index of each character of \p text that is code,
/// outside quoted literals, until it returns true; that index, or npos.
template <typename Visit>
std::size_t findInCode(std::string_view text, const Visit &visit) {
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
    } else if (visit(i)) {
      return i;
    }
  }
  return std::string_view::npos;
}

/// \p text without a comment at its end: the statement alone. Quoted
/// literals are skipped, so that "//" inside one stays.
std::string_view withoutComment(std::string_view text) {
  return text.substr(0, findInCode(text, [text](std::size_t i) {
                       return text[i] == '/' && i + 1 < text.size() &&
                              (text[i + 1] == '/' || text[i + 1] == '*');
                     }));
}

/// How many parentheses and brackets \p text leaves open: negative where
/// it closes more than it opens. Literals and a comment at its end do not
/// count.
int bracketBalance(std::string_view text) {
  text = withoutComment(text);
  int balance = 0;
  findInCode(text, [text, &balance](std::size_t i) {
    if (text[i] == '(' || text[i] == '[') {
      ++balance;
    } else if (text[i] == ')' || text[i] == ']') {
      --balance;
    }
    return false;
  });
  return balance;
}

/// How far up from the current folder a file is still named relative to
/// it: "../../other/x.cpp", but never "../../../x.cpp".
constexpr std::size_t kFoldersUp = 2;

/// \p file named relative to \p directory if it is below it, or a folder
/// or two up from it and named shorter so; otherwise as it is.
std::string relativeTo(const std::string &directory, const std::string &file) {
  if (directory.empty() || file.empty() || file[0] != '/') {
    return file;
  }
  std::string base = directory;
  for (std::size_t up = 0; up <= kFoldersUp; ++up) {
    const std::string prefix = base == "/" ? base : base + "/";
    if (startsWith(file, prefix)) {
      std::string relative;
      for (std::size_t k = 0; k < up; ++k) {
        relative += "../";
      }
      relative += file.substr(prefix.size());
      return relative.size() < file.size() ? relative : file;
    }
    const std::size_t slash = base.rfind('/');
    if (slash == std::string::npos || base == "/") {
      break;
    }
    base.erase(slash == 0 ? 1 : slash);
  }
  return file;
}

} // namespace

std::optional<Statement> statementOf(const std::vector<SourceFrame> &frames,
                                     Member member,
                                     const std::string &directory,
                                     const SourceLines &source) {
  std::optional<std::string> memberOf; // of the innermost member passed over
  std::vector<SourceFrame> library;    // the library's frames passed over
  // What String's member that the code outside String called does: the
  // record's own, or, for a subscript inside a copy, say, the copy's.
  ElementCall element = elementCallOf(member);
  std::optional<Statement> statement;
  for (const SourceFrame &frame : frames) {
    if (isStringMember(frame.function)) {
      library.clear(); // the library's work starts outside String
      element = elementCallOf(frame.function);
      continue;
    }
    if (isSystemFile(frame.file)) {
      library.push_back(frame);
      continue;
    }
    const std::optional<std::string> text =
        frame.line == 0 ? std::nullopt : source(frame.file, frame.line);
    if (frame.compilerWritten || (text && isDefaultedMember(frame, *text))) {
      // Its caller is the place; the innermost class that holds the
      // String is the one named.
      if (!memberOf && !statement) {
        memberOf = frame.declaredBy;
      }
      continue;
    }
    if (!text) {
      continue; // no source to show: not the program's own code
    }
    if (statement) {
      // Outward from the statement: the program's own functions that led
      // to it. A reserved name is the compiler's (the function that runs a
      // file's static initialisers, say), never the program's.
      if (isReservedName(frame.function)) {
        continue;
      }
      statement->callers.push_back(
          {relativeTo(directory, frame.file), frame.line, frame.function});
      continue;
    }
    statement = Statement{};
    statement->path = frame.file;
    statement->file = relativeTo(directory, frame.file);
    statement->line = frame.line;
    statement->text = std::string(trimmed(withoutComment(*text)));
    statement->function = frame.function;
    statement->memberOf = memberOf.value_or("");
    statement->library = libraryCallOf(library, element, frame);
  }
  return statement;
}

std::pair<unsigned, unsigned> statementLines(const SourceLines &source,
                                             const std::string &file,
                                             unsigned line) {
  constexpr unsigned kMostLines = 12;
  unsigned first = line;
  unsigned last = line;
  const std::optional<std::string> text = source(file, line);
  if (!text) {
    return {first, last};
  }
  // A line that closes what lines above it opened ends a statement that
  // began there: "    \"Joyce\"});" below "describe(Book{\"Ulysses\",".
  for (int open = -bracketBalance(*text);
       open > 0 && first > 1 && line - first < kMostLines;) {
    const std::optional<std::string> above = source(file, first - 1);
    if (!above) {
      break;
    }
    --first;
    open -= bracketBalance(*above);
  }
  // A line that leaves some open goes on below: a call's arguments, a
  // lambda passed to it.
  for (int open = bracketBalance(*text);
       open > 0 && last - line < kMostLines;) {
    const std::optional<std::string> below = source(file, last + 1);
    if (!below) {
      break;
    }
    ++last;
    open += bracketBalance(*below);
  }
  return {first, last};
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

bool DebugInfoStatements::afterMain(const Record &record,
                                    const std::vector<SourceFrame> &chain) {
  if (record.stack.empty()) {
    return false;
  }
  const Frame &outermost = record.stack.back();
  if (std::any_of(chain.begin(), chain.end(), [](const SourceFrame &frame) {
        return frame.function == "main";
      })) {
    programStart[record.pid] = outermost;
    return false;
  }
  const auto start = programStart.find(record.pid);
  return start != programStart.end() &&
         start->second.module == outermost.module &&
         start->second.address == outermost.address;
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

bool DebugInfoStatements::movesDeclared(const Model &model,
                                        const Record &record,
                                        const std::string &element) {
  // The class is the program's own, not the system's libraries'.
  for (const auto &[module, address] : framesOf(model, record)) {
    if (!isSystemFile(*module) && !startsWith(*module, "/lib") &&
        symbolizer.declaresMoveConstructor(*module, element)) {
      return true;
    }
  }
  return false;
}

std::optional<Statement> DebugInfoStatements::lookUp(const Model &model,
                                                     const Record &record) {
  std::vector<SourceFrame> chain;
  for (const auto &[module, address] : framesOf(model, record)) {
    const auto &answer = frames[*module][address];
    chain.insert(chain.end(), answer.begin(), answer.end());
  }
  std::optional<Statement> statement =
      statementOf(chain, record.member, directory, source);
  if (statement && !statement->library.element.empty() &&
      movesDeclared(model, record, statement->library.element)) {
    statement->library.work = LibraryWork::growthCopiesNotMoved;
  }
  if (afterMain(record, chain) && !statement) {
    statement = Statement{};
    statement->afterMain = true;
  }
  return statement;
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

bool DebugInfoStatements::calledByOwnCode(const Model &model,
                                          std::size_t record) {
  const std::vector<Place> places = framesOf(model, model.records[record]);
  if (places.empty()) {
    return false;
  }
  const auto &caller = frames[*places.front().first][places.front().second];
  return !caller.empty() && !isStringMember(caller.front().function);
}

} // namespace viewer
