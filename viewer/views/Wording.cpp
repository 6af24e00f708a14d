#include "views/Wording.h"

#include "records/Members.h"
#include "text/Text.h"

namespace viewer {

namespace {

/// The slot of a String's number, or "#?" for one not known.
std::string numberSlot(unsigned long long number, const char *slot) {
  return number == 0 ? "#?" : std::string("#{") + slot + "}";
}

/// The source of a copy or an assignment: another String, or itself.
std::string sourcePattern(const Event &event) {
  return event.other == event.self ? "itself"
                                   : numberSlot(event.other, "other");
}

/// Which process wrote \p event, where more than one wrote records, and
/// which thread, where it is not the process's first.
std::string processPattern(const Model &model, const Event &event) {
  std::string text = event.pid == model.mainPid ? "" : " (pid {pid})";
  if (event.thread > 1) {
    text += " (thread " + std::to_string(event.thread) + ")";
  }
  return text;
}

/// A line that several processes could have printed.
const char *const kProcessUnknownText = "(process unknown: not labelled)";
/// A line that several threads of one process could have printed.
const char *const kThreadUnknownText = "(thread unknown: not labelled)";

/// What a line left unlabelled says.
const char *unknownText(const Event &event) {
  return event.threadUnknown ? kThreadUnknownText : kProcessUnknownText;
}

} // namespace

std::string numberName(unsigned long long number) {
  return number == 0 ? "#?" : "#" + std::to_string(number);
}

std::string charsText(const Chars &chars, std::size_t shown) {
  return quoted(chars.bytes, chars.count, shown);
}

std::string_view glossOf(Member member) {
  switch (member) {
  case Member::constructor:
    return "constructor";
  case Member::default_constructor:
    return "default constructor";
  case Member::length_constructor:
    return "length constructor";
  case Member::copy_constructor:
    return "copy constructor";
  case Member::destructor:
    return "destructor";
  case Member::subscript:
    return "operator[]";
  case Member::const_subscript:
    return "operator[] const";
  case Member::assignment:
    return "operator=";
  case Member::concatenation:
    return "operator+";
  }
  return {};
}

std::string slotValue(const Model &model, const Event &event,
                      std::string_view name, std::size_t shown) {
  if (name == "self") {
    return std::to_string(event.self);
  }
  if (name == "other") {
    return std::to_string(event.other);
  }
  if (name == "chars") {
    return event.isTrace() ? charsText(event.after, shown)
                           : showOutput(event.text);
  }
  if (name == "otherChars") {
    return charsText(event.otherChars, shown);
  }
  if (name == "offset") {
    return std::to_string(event.offset.value_or(0));
  }
  if (name == "pid") {
    return std::to_string(event.pid);
  }
  if (name == "subscripts") {
    return std::to_string(event.subscripts);
  }
  if (name == "constSubscripts") {
    return std::to_string(event.constSubscripts);
  }
  if (name == "line") {
    return std::to_string(event.line);
  }
  if (name == "place") {
    const Statement *statement = model.statementOf(event);
    return statement == nullptr ? std::string() : placeText(*statement);
  }
  return {};
}

std::string tracePattern(const Model &model, const Event &event) {
  if (event.processUnknown) {
    return unknownText(event);
  }
  if (!event.hasRecord()) {
    return {};
  }
  std::string text = numberSlot(event.self, "self") + " {chars}";
  switch (event.member) {
  case Member::copy_constructor:
    text += " ← copy of " + sourcePattern(event);
    break;
  case Member::subscript:
  case Member::const_subscript:
    text += event.offset ? " [{offset}]" : " [?]";
    break;
  case Member::assignment:
    text += " ← assigned from " + sourcePattern(event);
    break;
  case Member::concatenation:
    text += " + " + numberSlot(event.other, "other") + " {otherChars}";
    break;
  case Member::constructor:
  case Member::default_constructor:
  case Member::length_constructor:
  case Member::destructor:
    break;
  }
  return text + processPattern(model, event);
}

std::string chartPattern(const Model &model, const Event &event) {
  if (!event.isTrace()) {
    return std::string("| ") + (event.cutBefore ? "…" : "") + "{chars}" +
           (event.cutAfter ? "…" : "");
  }
  std::string gloss(glossOf(event.member));
  if (event.processUnknown) {
    return gloss + " " + unknownText(event);
  }
  if (!event.hasRecord()) {
    return gloss;
  }
  const std::string self = numberSlot(event.self, "self");
  std::string text;
  switch (event.member) {
  case Member::constructor:
    text = self + " {chars} built";
    break;
  case Member::default_constructor:
    text = self + " {chars} built by the default constructor";
    break;
  case Member::length_constructor:
    text = self + " built for operator+";
    break;
  case Member::copy_constructor:
    text = self + " {chars} copied from " + sourcePattern(event);
    break;
  case Member::destructor:
    text = self + " {chars} destroyed" +
           (event.unwinding ? " as an exception unwinds" : "");
    break;
  case Member::assignment:
    text = self + " assigned from " + sourcePattern(event) + ": {chars}";
    break;
  case Member::concatenation:
    text = self + " + " + numberSlot(event.other, "other") +
           " ({chars} + {otherChars})";
    break;
  case Member::subscript:
  case Member::const_subscript:
    text = self + " " + gloss;
    break;
  }
  return text + processPattern(model, event) + printedText(event);
}

std::string foldedPattern(const Event &event) {
  std::string text;
  if (event.subscripts > 0) {
    text = "{subscripts}× operator[]";
  }
  if (event.constSubscripts > 0) {
    text += (text.empty() ? "" : ", ") +
            std::string("{constSubscripts}× operator[]const");
  }
  return text;
}

std::string rowPattern(const Model &model, const Event &event) {
  const std::string folded = foldedPattern(event);
  return chartPattern(model, event) +
         (folded.empty() ? "" : " (" + folded + ")");
}

std::string stepPattern(const Model &model, const Event &event) {
  if (!event.isTrace()) {
    return chartPattern(model, event);
  }
  std::string text = std::string(utf8TraceText(event.member)) + " (" +
                     std::string(glossOf(event.member)) + ")";
  if (const std::string about = tracePattern(model, event); !about.empty()) {
    text += " — " + about;
  }
  return text + printedText(event);
}

std::string titlePattern(const Model &model, const Event &event) {
  return "line {line}: " + stepPattern(model, event) +
         (model.statementOf(event) == nullptr ? "" : " — {place}");
}

std::string traceText(const Model &model, const Event &event,
                      std::size_t shown) {
  return fill(tracePattern(model, event), [&](std::string_view name) {
    return slotValue(model, event, name, shown);
  });
}

std::string chartText(const Model &model, const Event &event,
                      std::size_t shown) {
  return fill(chartPattern(model, event), [&](std::string_view name) {
    return slotValue(model, event, name, shown);
  });
}

std::string foldedSubscripts(const Event &event) {
  return fill(foldedPattern(event), [&](std::string_view name) {
    return std::to_string(name == "subscripts" ? event.subscripts
                                               : event.constSubscripts);
  });
}

std::string printedText(const Event &event) {
  if (event.printed) {
    return {};
  }
  return event.printedUnknown ? " [printed? unknown]" : " [not printed]";
}

std::string lifeText(const StringLife &life, const char *arrow) {
  std::string text = charsText(life.first);
  if (life.last != life.first) {
    text += std::string(" ") + arrow + " " + charsText(life.last);
  }
  return text;
}

std::string libraryText(const Statement &statement) {
  const LibraryCall &call = statement.library;
  switch (call.work) {
  case LibraryWork::none:
    return {};
  case LibraryWork::growthCopies:
    return "the vector grows: its elements are copied to a new buffer";
  case LibraryWork::growthDestroys:
    return "the vector grows: the old buffer's elements are destroyed";
  case LibraryWork::ownCopy:
    return call.function + " makes its own copy";
  case LibraryWork::shifting:
    return call.function + " shifts the elements: assignments";
  case LibraryWork::sorting:
    return "std::sort moves elements: a temporary, then assignments";
  case LibraryWork::swapping:
    return "std::swap: a temporary, then assignments";
  case LibraryWork::functionObject:
    return "a std::function copies or destroys the lambda it holds";
  case LibraryWork::optional:
    return "inside std::optional";
  case LibraryWork::mapNode:
    return "a node of the map or set";
  case LibraryWork::containerDestroyed:
    return "the vector is destroyed, and its elements with it";
  case LibraryWork::other:
    return "inside " + call.function;
  }
  return {};
}

std::string unwindingText() {
  return "(destroyed as an exception unwinds the stack)";
}

std::string placeText(const Statement &statement) {
  if (statement.afterMain) {
    return "(after main returned)";
  }
  std::string text = statement.place();
  if (!statement.memberOf.empty()) {
    text += " (member of " + statement.memberOf + ")";
  }
  return text;
}

std::string ownFunctionName(const std::string &function) {
  // The parameter list is the parentheses that close last: "f(int) const"
  // ends in qualifiers, and a parameter's type may hold parentheses.
  const std::size_t close = function.rfind(')');
  if (close == std::string::npos) {
    return function; // "main", as some debug information names it
  }
  std::size_t open = close;
  for (int depth = 0; open-- > 0;) {
    if (function[open] == ')') {
      ++depth;
    } else if (function[open] == '(' && depth-- == 0) {
      break;
    }
  }
  if (open == std::string::npos) {
    return function;
  }
  const std::string name = function.substr(0, open);
  if (name.find("{lambda") != std::string::npos) {
    return "lambda";
  }
  // The name's last part, after its scopes and, for a template's
  // instance, its return type; outside template arguments.
  std::size_t start = 0;
  int angles = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') {
      ++angles;
    } else if (name[i] == '>') {
      --angles;
    } else if (angles == 0 && name.compare(i, 2, "::") == 0) {
      start = i + 2;
    } else if (angles == 0 && name[i] == ' ') {
      start = i + 1;
    }
  }
  std::string own = name.substr(start);
  if (own == "main") {
    return own;
  }
  const bool takesArguments =
      close > open + 1 &&
      function.compare(open, close - open + 1, "(void)") != 0;
  return own + (takesArguments ? "(…)" : "()");
}

namespace {

/// \p frames as a path: each "← file:line function", the file left out
/// where it is \p file, the file of the frame before.
std::string framesText(std::string file, const std::vector<OwnFrame> &frames) {
  std::string text;
  for (const OwnFrame &frame : frames) {
    text += text.empty() ? "← " : " ← ";
    if (frame.file != file) {
      text += frame.file;
      file = frame.file;
    }
    text += ":" + std::to_string(frame.line);
    if (!frame.function.empty()) {
      text += " " + ownFunctionName(frame.function);
    }
  }
  return text;
}

} // namespace

std::string callersText(const Statement &statement) {
  return framesText(statement.file, statement.callers);
}

std::string pathText(const Statement &statement) {
  if (statement.callers.empty()) {
    return {};
  }
  std::string text = statement.place();
  if (!statement.function.empty()) {
    text += " " + ownFunctionName(statement.function);
  }
  return text + " " + framesText(statement.file, statement.callers);
}

std::string countsText(const Model &model) {
  const Model::Counts &counts = model.counts;
  std::string text = std::to_string(counts.built) +
                     (counts.built == 1 ? " String, " : " Strings, ") +
                     std::to_string(counts.traceLines) +
                     (counts.traceLines == 1 ? " trace line" : " trace lines");
  if (counts.notPrinted > 0) {
    text += " (" + std::to_string(counts.notPrinted) + " not printed)";
  }
  if (counts.unlabelled > 0) {
    text += " (" + std::to_string(counts.unlabelled) +
            (counts.threadUnknown > 0 ? " of unknown thread or process)"
                                      : " of unknown process)");
  }
  return text;
}

std::string lifePattern(const StringLife &life) {
  return life.last == life.first ? "{first}" : "{first} → {last}";
}

std::string lifelinePattern(const StringLife &life, bool placed) {
  return "#{n} " + lifePattern(life) + (placed ? ", built at {place}" : "") +
         "; lines {from}–{to}" + (life.destroyed ? "" : ", never destroyed");
}

std::string notesText(const StringLife &life, bool longest) {
  std::string notes;
  notes += longest ? "longest-lived " : "";
  notes += life.shortLived() ? "short-lived " : "";
  notes += life.destroyed ? "" : "never destroyed";
  return trimmedRight(notes);
}

std::string_view meaningOf(Mark mark) {
  switch (mark) {
  case Mark::built:
    return "built";
  case Mark::copied:
    return "built as a copy";
  case Mark::source:
    return "copied from";
  case Mark::assigned:
    return "assigned to";
  case Mark::operand:
    return "operand of +";
  case Mark::destroyed:
    return "destroyed";
  }
  return {};
}

std::string arrowPattern(const Arrow &arrow) {
  const auto slot = [](Who who) {
    switch (who) {
    case Who::self:
      return "#{self}";
    case Who::other:
      return "#{other}";
    case Who::next:
      return "#{next}";
    }
    return "";
  };
  return std::string(slot(arrow.from)) + " → " + slot(arrow.to) + " (" +
         std::string(arrow.kind) + ")" +
         (arrow.avoidable ? "; a move could have taken the source's buffer"
                          : "");
}

const std::vector<PageWord> &pageWords() {
  static const std::vector<PageWord> words{
      {"step", "Line {line} of {last}: {text}"},
      {"noStatement", "No statement known for this line."},
      {"ownOutput", "The program's own output."},
      {"alive", "Alive: {list}"},
      {"aliveNone", "none"},
      {"aliveString", "#{n} {chars}"},
      {"more", "and {count} more"},
      {"end", "end"},
      {"endRow", "never destroyed: the run ended first"},
      {"neverDestroyed", "#{n} was never destroyed"},
      {"string", "#{n}"},
      {"lines", "{from}–{to}"},
      {"click", "Click a String to mark it."},
  };
  return words;
}

std::string runHeading(Side side, const std::string &title,
                       const std::string &ending) {
  return (side == Side::first ? "--- " : "+++ ") + title +
         (ending.empty() ? "" : ": " + ending);
}

std::string_view noCommonStatementText() {
  return "the two runs share no statement: the first's lines (-), then the "
         "second's (+)";
}

std::string_view elsewhereText() {
  return " (at another statement in the other run)";
}

std::string_view noStatementText() {
  return "(no statement of the program's own code)";
}

const ComparePageWords &comparePageWords() {
  static const ComparePageWords words{
      "◀ previous", "next ▶", "the first run (-)", "the second run (+)",
      "Row {row} of {rows}: the arrow keys or a click step through both runs "
      "at once."};
  return words;
}

std::string differencesText(const Comparison &comparison) {
  std::string counts;
  for (const auto &entry : comparison.counts) {
    if (entry.second[0] != entry.second[1]) {
      counts += (counts.empty() ? "" : ", ") +
                std::string(glossOf(entry.first)) + ": " +
                std::to_string(entry.second[0]) + " → " +
                std::to_string(entry.second[1]);
    }
  }
  const char *output =
      comparison.outputSame ? "output the same" : "output differs";
  if (!counts.empty()) {
    return counts + "; " + output;
  }
  if (!comparison.same()) {
    return std::string("the same calls, at other statements or in another "
                       "order; ") +
           output;
  }
  return comparison.outputSame ? "the same Strings and output"
                               : "the same Strings; output differs";
}

} // namespace viewer
