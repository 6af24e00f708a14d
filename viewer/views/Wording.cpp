/*
 * Turns events, Strings' lifetimes, statements, run results and errors into the English the viewer
 * shows. Text about an event is made in two stages: a function named ...Pattern picks the sentence
 * and leaves slots such as {self} in it, then fill() asks slotValue() or a small lambda for each
 * slot's value. The patterns are built from one another, the row and title patterns wrapping the
 * chart and step patterns, so a change to an inner one shows in all that use it. Messages about
 * failures are plain strings joined on the spot. The only state is a few constant tables, each
 * built on first use, so the functions can be called in any order.
 */
#include "views/Wording.h"

#include "narration/Narration.h"
#include "records/Members.h"
#include "records/ProcessKeys.h"
#include "text/DemangledName.h"
#include "text/Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace viewer {

namespace {

/// The slot of a String's number, or "#?" for one not known.
std::string numberSlot(unsigned long long number, const char *slot) {
  // Number 0 means the String is not known, so no slot is left and no value is looked up later.
  // Otherwise slot "other" gives "#{other}", which becomes "#2" when event.other is 2.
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
  // An event of the main process adds nothing, so a run with one process shows no pid. The text
  // starts with a space because callers append it straight to a finished sentence; with both parts
  // it reads " (pid {pid}) (thread {thread})".
  std::string text = event.pid == model.mainPid ? "" : " (pid {pid})";
  // A shownThread() of 0 means that the thread needs no mention.
  if (shownThread(event) != 0) {
    text += " (thread {thread})";
  }
  return text;
}

/// Where a move took the buffer from: "from #2", or "from itself".
std::string movedFromPattern(const Event &event) {
  return "from " + sourcePattern(event);
}

/// What a move did to its source: "; #2 is left empty", or, moved into
/// itself, "; unchanged".
std::string leftPattern(const Event &event) {
  // Starts with "; " because chartPattern() puts it directly after the move's own text. Moving a
  // String into itself is told by equal numbers, and then no String is called empty.
  return event.other == event.self
             ? "; unchanged"
             : "; " + numberSlot(event.other, "other") + " is left empty";
}

/// A line that several processes could have printed.
const char *const kProcessUnknownText = "(process unknown: not labelled)";
/// A line that several threads of one process could have printed.
const char *const kThreadUnknownText = "(thread unknown: not labelled)";

/// A String whose destructor's record was printed at one of the lines
/// left unlabelled, which one not known.
const char *const kDestroyedUntold = "destroyed at a line not told apart";
/// A String whose constructor's record was printed at one of the lines
/// left unlabelled, which one not known.
const char *const kBuiltUntold = "built at a line not told apart";

/// What a line left unlabelled says.
const char *unknownText(const Event &event) {
  // Both callers test processUnknown first, so an event whose thread is unknown gets this text
  // only if processUnknown is set as well.
  return event.threadUnknown ? kThreadUnknownText : kProcessUnknownText;
}

} // namespace

std::string numberName(unsigned long long number) {
  return "#" + std::to_string(number);
}

std::string charsText(const Chars &chars, std::size_t shown) {
  return quoted(chars.bytes, chars.count, shown);
}

// The switch has no default, which lets a compiler warn when a new Member is left out. The empty
// result after it covers a value that is none of the enumerators. The views point at literals, so
// they stay valid for the whole run.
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
  case Member::move_constructor:
    return "move constructor";
  case Member::move_assignment:
    return "move assignment";
  }
  return {};
}

// The one place that gives values to the slots of the event patterns. The names must match those
// written in the patterns letter for letter: a name not listed here yields an empty string, not an
// error, so a new slot needs a new branch. Slots of the lifetime patterns, such as {n}, {first}
// and {from}, are not known here.
std::string slotValue(const Model &model, const Event &event,
                      std::string_view name, std::size_t shown) {
  if (name == "self") {
    return std::to_string(event.self);
  }
  if (name == "other") {
    return std::to_string(event.other);
  }
  if (name == "chars") {
    // {chars} has two meanings. For a trace line it is the String's characters after the call,
    // with shown passed on as the limit; for the program's own output it is the line's text, to
    // which shown does not apply.
    return event.isTrace() ? charsText(event.after, shown)
                           : showOutput(event.text);
  }
  if (name == "otherChars") {
    return charsText(event.otherChars, shown);
  }
  if (name == "offset") {
    // The 0 is only a fallback: tracePattern() writes "[?]" in place of this slot when the offset
    // is not known, so an unknown offset is not shown as 0.
    return std::to_string(event.offset.value_or(0));
  }
  if (name == "pid") {
    // event.pid is the key by which the model tells processes apart, and processPattern() compares
    // it as such. It has to be turned into the system's pid before it is shown.
    return std::to_string(systemPidOf(event.pid));
  }
  if (name == "thread") {
    return std::to_string(event.thread);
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
    // An event may have no statement. titlePattern() makes the same test before it adds {place},
    // so no dash is left with nothing after it.
    const Statement *statement = model.statementOf(event);
    return statement == nullptr ? std::string() : placeText(*statement);
  }
  return {};
}

std::string tracePattern(const Model &model, const Event &event) {
  // Tested before hasRecord() so that a line left unlabelled gets its reason, while a line merely
  // without a record gets an empty pattern. stepPattern() relies on that empty result to leave out
  // its dash.
  if (event.processUnknown) {
    return unknownText(event);
  }
  if (!event.hasRecord()) {
    return {};
  }
  // Each labelled line starts with the String and its characters; the member then adds its part. A
  // copy of #2 into #3 gives "#{self} {chars} ← copy of #{other}", filled as: #3 "bbb" ← copy of
  // #2.
  std::string text = numberSlot(event.self, "self") + " {chars}";
  switch (event.member) {
  case Member::copy_constructor:
    text += " ← copy of " + sourcePattern(event);
    break;
  case Member::subscript:
  case Member::const_subscript:
    // The slot is written only when the offset is known, as slotValue() would otherwise turn a
    // missing offset into 0.
    text += event.offset ? " [{offset}]" : " [?]";
    break;
  case Member::assignment:
    text += " ← assigned from " + sourcePattern(event);
    break;
  case Member::concatenation:
    text += " + " + numberSlot(event.other, "other") + " {otherChars}";
    break;
  case Member::move_constructor:
  case Member::move_assignment:
    // What the move left of the source is a note of its own.
    text += " ← moved " + movedFromPattern(event);
    break;
  // Nothing to add for these: the String and its characters say enough here, and stepPattern()
  // puts the member's gloss in front.
  case Member::constructor:
  case Member::default_constructor:
  case Member::length_constructor:
  case Member::destructor:
    break;
  }
  return text + processPattern(model, event);
}

// The text of one chart row, before any folded subscripts. Unlike tracePattern(), it names the
// member in words, so it can stand without the trace text beside it.
std::string chartPattern(const Model &model, const Event &event) {
  // The program's own output is marked by "| ", with "…" at each end where the line was cut: a
  // piece cut at both ends gives "| …{chars}…". It returns here because the rest reads the event
  // as a String's call.
  if (!event.isTrace()) {
    return std::string("| ") + (event.cutBefore ? "…" : "") + "{chars}" +
           (event.cutAfter ? "…" : "");
  }
  std::string gloss(glossOf(event.member));
  // The same two tests, in the same order, as in tracePattern(), but with the gloss kept: a chart
  // row still says which member ran when its String is not known. These two early results carry
  // neither a process note nor a printed note.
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
    // The only constructor whose row leaves out {chars}; tracePattern() does show them for the
    // same event.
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
    // Both operands' characters stand in the brackets, in the order of the numbers: #1 + #2 ("ab"
    // + "c").
    text = self + " + " + numberSlot(event.other, "other") +
           " ({chars} + {otherChars})";
    break;
  case Member::subscript:
  case Member::const_subscript:
    // The offset is left out here; only tracePattern() shows it.
    text = self + " " + gloss;
    break;
  case Member::move_constructor:
    // A move from #2 into #3 gives: #3 "bbb" moved from #2; #2 is left empty. Both helpers compare
    // the same two numbers, so "from itself" goes together with "; unchanged".
    text =
        self + " {chars} moved " + movedFromPattern(event) + leftPattern(event);
    break;
  case Member::move_assignment:
    text = self + " assigned by a move " + movedFromPattern(event) +
           ": {chars}" + leftPattern(event);
    break;
  }
  return text + processPattern(model, event) + printedText(event);
}

// Counts of the operator[] calls folded into this event's row. With 3 plain and 1 const call the
// filled text is "3× operator[], 1× operator[]const". It is empty when both counts are 0, which
// rowPattern() uses to leave out the brackets.
std::string foldedPattern(const Event &event) {
  std::string text;
  if (event.subscripts > 0) {
    text = "{subscripts}× operator[]";
  }
  if (event.constSubscripts > 0) {
    // The comma is added only when the plain calls came first. One side of the + must be a
    // std::string, as two C strings cannot be added.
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

// The full description of one line: the trace text, the gloss in brackets, then what
// tracePattern() knows of the String. The program's own output has none of these and takes its
// chart text instead.
std::string stepPattern(const Model &model, const Event &event) {
  if (!event.isTrace()) {
    return chartPattern(model, event);
  }
  // glossOf() and utf8TraceText() are turned into std::string first, because a string_view cannot
  // be joined to a string with +.
  std::string text = std::string(utf8TraceText(event.member)) + " (" +
                     std::string(glossOf(event.member)) + ")";
  if (const std::string about = tracePattern(model, event); !about.empty()) {
    text += " — " + about;
  }
  // The printed note comes last and does not depend on the record, so a trace line without a label
  // still says when it was not printed.
  return text + printedText(event);
}

std::string titlePattern(const Model &model, const Event &event) {
  return "line {line}: " + stepPattern(model, event) +
         (model.statementOf(event) == nullptr ? "" : " — {place}");
}

std::string traceText(const Model &model, const Event &event,
                      std::size_t shown) {
  // The lambda holds its captures by reference, which is enough because fill() hands back a
  // finished string before they go out of scope. shown is passed on for {chars} and {otherChars}.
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

// The folded counts alone, already filled in. It needs no Model, since both values are in the
// event.
std::string foldedSubscripts(const Event &event) {
  return fill(foldedPattern(event), [&](std::string_view name) {
    // foldedPattern() uses just two slots, so a name other than "subscripts" is taken for the
    // const count. A third slot there would need its own branch here.
    return std::to_string(name == "subscripts" ? event.subscripts
                                               : event.constSubscripts);
  });
}

// Three cases: a printed line gets no note, and of the rest, printedUnknown separates "may have
// been printed" from "was not". The text starts with a space so that it can be appended as it is.
std::string printedText(const Event &event) {
  if (event.printed) {
    return {};
  }
  return event.printedUnknown ? " [printed? unknown]" : " [not printed]";
}

std::string processText(const Model &model, const Event &event) {
  // Mirrors the early returns of tracePattern() and chartPattern(): where those give no process
  // note, this gives none either.
  if (event.processUnknown || !event.hasRecord()) {
    return {};
  }
  return fill(processPattern(model, event), [&](std::string_view name) {
    // The limit kCharsShown has no effect here, as processPattern() leaves only {pid} and {thread}
    // to fill.
    return slotValue(model, event, name, kCharsShown);
  });
}

// The characters at the start and the end of a life, or just once when they are equal. With the
// arrow "->", a String built as "a" and last seen as "b" gives "a" -> "b". The caller picks the
// arrow to suit its output; lifePattern() is the unfilled form, with a fixed "→".
std::string lifeText(const StringLife &life, const char *arrow,
                     std::size_t shown) {
  std::string text = charsText(life.first, shown);
  if (life.last != life.first) {
    text += std::string(" ") + arrow + " " + charsText(life.last, shown);
  }
  return text;
}

// Explains a String call made inside the standard library in terms of what the library was doing.
// Empty for LibraryWork::none, so a caller can test the result. call.element is read only for
// growth that copies because a move constructor is not noexcept; the growth and loop texts do not
// name the function.
std::string libraryText(const Statement &statement) {
  const LibraryCall &call = statement.library;
  const std::string &f = call.function;
  // The wording for a call that touches all that is held. The cases about a single new element
  // choose "the element" themselves, so this is used only by destroyed and assigning.
  const char *held = call.holdsOne ? "what it holds" : "its elements";
  switch (call.work) {
  case LibraryWork::none:
    return {};
  case LibraryWork::growthCopies:
    return "the vector grows: its elements are copied to a new buffer";
  case LibraryWork::growthCopiesNotMoved:
    return "the vector grows: its elements are copied, not moved: " +
           call.element + "'s move constructor is not noexcept";
  case LibraryWork::growthMoves:
    return "the vector grows: its elements are moved to a new buffer";
  case LibraryWork::growthDestroys:
    return "the vector grows: the old buffer's elements are destroyed";
  case LibraryWork::ownCopy:
    return f + " makes its own copy";
  case LibraryWork::ownMove:
    return f + " moves its argument into " +
           (call.holdsOne ? "what it holds" : "the element");
  case LibraryWork::builtInPlace:
    return f + " builds " + (call.holdsOne ? "what it holds" : "the element") +
           " in place";
  case LibraryWork::shifting:
    return f + " shifts the elements: assignments";
  case LibraryWork::removing:
    return f + " destroys the elements it removes";
  case LibraryWork::releasing:
    return f + " destroys what it holds";
  case LibraryWork::replacing:
    return f + " destroys what it held";
  case LibraryWork::copying:
    return call.holdsOne ? "the " + f + " makes its own copy"
                         : "the new " + f + " copies its elements";
  case LibraryWork::destroyed:
    return "the " + f + " is destroyed, and " + held + " with it";
  case LibraryWork::assigning:
    return f + " assigns to " + held;
  case LibraryWork::sortCopies:
    return f + " copies an element aside";
  case LibraryWork::sortAssigns:
    return f + " moves elements: assignments";
  case LibraryWork::sortDestroys:
    return f + " destroys the copy it set aside";
  case LibraryWork::swapCopies:
    return f + " swaps elements: a copy into a temporary";
  case LibraryWork::swapAssigns:
    return f + " swaps elements: assignments";
  case LibraryWork::swapDestroys:
    return f + " swaps elements: the temporary is destroyed";
  case LibraryWork::algorithmAssigns:
    return f + " assigns to the elements";
  case LibraryWork::threadCopies:
    return f + " copies its arguments for the new thread";
  case LibraryWork::loopConverts:
    return "the loop copies each element: its variable's type is not the "
           "elements'";
  case LibraryWork::loopCopies:
    return "the loop copies each element into its variable, not a reference";
  case LibraryWork::loopDestroys:
    return "the loop's copy of the element is destroyed as the pass ends";
  case LibraryWork::other:
    return "inside " + f;
  }
  return {};
}

// Assignment gets its own text and any other member gets the constructor's, so this is meant to be
// asked only about a copy constructor or a copy assignment.
std::string notMovedText(Member member) {
  return member == Member::assignment
             ? "(assigned by copy, not moved: String has no move assignment)"
             : "(copied, not moved: String has no move constructor)";
}

// std::move of a const object gives a const rvalue. A move constructor or move assignment that
// takes a non-const rvalue reference cannot accept it, so overload resolution falls back to the
// copy. As in notMovedText(), any member but assignment gets the constructor's wording.
std::string constMovedText(Member member) {
  return std::string(member == Member::assignment ? "(assigned by copy"
                                                  : "(copied") +
         ", not moved: std::move of a const object is a copy)";
}

// The slot is left for the caller to fill. Unlike leftPattern(), it tests neither for an unknown
// source nor for a String moved into itself, so ask for it only when the source is a known,
// different String.
std::string leftEmptyPattern() {
  return "(#{other} is left empty: the move took its buffer)";
}

std::string unwindingText() {
  return "(destroyed as an exception unwinds the stack)";
}

std::string placeText(const Statement &statement) {
  // Tested first, so a statement that ran after main is described by that fact alone, without its
  // place or its class.
  if (statement.afterMain) {
    return "(after main returned)";
  }
  std::string text = statement.place();
  if (!statement.memberOf.empty()) {
    text += " (member of " + statement.memberOf + ")";
  }
  return text;
}

// Shortens a demangled name to what a reader needs in a path of calls: scopes go, template
// arguments stay, and parameters shrink to "(…)" or "()". So "ns::apply<int>(int)" becomes
// "apply<int>(…)".
std::string ownFunctionName(const std::string &function) {
  const DemangledName read = readDemangledName(function);
  // A name without a parameter list is given back unchanged. The test also makes it valid to
  // dereference read.parameters further down.
  if (!read.parameters) {
    return function; // "main", as some debug information names it
  }
  // A lambda has no name of its own to show, so the word stands for whatever name it was given.
  if (read.inLambda()) {
    return "lambda";
  }
  // The name's last part, with its template arguments for a template's
  // instance: "apply<int>".
  std::string own = read.own.name;
  if (read.own.templateArguments) {
    own += "<" + *read.own.templateArguments + ">";
  }
  // Shown without brackets even when parameters were read, so that main looks the same as in the
  // case above where the name had no parameter list.
  if (own == "main") {
    return own;
  }
  // A list written as "void" counts as empty, as in C, and gives "()".
  const bool takesArguments =
      !read.parameters->empty() && *read.parameters != "void";
  return own + (takesArguments ? "(…)" : "()");
}

namespace {

/// \p frames as a path: each "← file:line function", the file left out
/// where it is \p file, the file of the frame before.
std::string framesText(std::string file, const std::vector<OwnFrame> &frames) {
  // file is taken by value because it follows the path as the loop runs. Starting in a.cpp, the
  // frames a.cpp:10 f(), b.cpp:20 g() and b.cpp:30 main give "← :10 f() ← b.cpp:20 g() ← :30
  // main".
  std::string text;
  for (const OwnFrame &frame : frames) {
    text += text.empty() ? "← " : " ← ";
    // The first frame is compared with the statement's own file, each later one with the file of
    // the frame before it. A frame that returns to an earlier file therefore names it again.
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
  // Without callers there is no path, and the empty result lets a caller leave it out.
  if (statement.callers.empty()) {
    return {};
  }
  std::string text = statement.place();
  if (!statement.function.empty()) {
    text += " " + ownFunctionName(statement.function);
  }
  // framesText() puts the first arrow in itself, so only a space is needed between.
  return text + " " + framesText(statement.file, statement.callers);
}

// The totals of a run. With 1 String, 5 trace lines and 2 of them not printed it reads "1 String,
// 5 trace lines (2 not printed)". A count of 0 takes the plural, and the two bracketed parts are
// left out when their counts are 0.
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
    // One line of unknown thread is enough to widen the wording for the whole count, since the
    // number covers both kinds.
    text += " (" + std::to_string(counts.unlabelled) +
            (counts.threadUnknown > 0 ? " of unknown thread or process)"
                                      : " of unknown process)");
  }
  return text;
}

std::string summaryText(const Model &model, const std::string &ending) {
  return countsText(model) + (ending.empty() ? "" : "; " + ending);
}

std::string_view noStringText() {
  return "No String was built: there are no lifetimes to draw.";
}

std::string noDebugInfoText(const std::string &program) {
  return "no debug information in " + program +
         "; build with -g to see the statements";
}

// Says where the page is and gives a command that opens it. The name is shown as it is in the
// first half and quoted, where needed, only inside the command. Under WSL the command first turns
// the path into a Windows one; the quotes hold there too, since quoting starts afresh inside
// $(...).
std::string pageWrittenText(const std::string &file, bool wsl) {
  // Quoted for the shell where the name holds anything but the plainest
  // characters.
  const bool plain = std::all_of(file.begin(), file.end(), [](char c) {
    // isalnum() is undefined for a negative value other than EOF, and a byte of a UTF-8 name can
    // be negative as a char, hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("/._-+,=").find(c) != std::string_view::npos;
  });
  std::string command = file;
  if (!plain) {
    command = "'";
    for (const char c : file) {
      // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
      // quote and opens them again: it's becomes 'it'\''s'.
      command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    command += "'";
  }
  return "the page is " + file + "; open it in a browser: " +
         (wsl ? "explorer.exe \"$(wslpath -w " + command + ")\""
              : "xdg-open " + command);
}

std::string lifePattern(const StringLife &life) {
  // The pattern form of lifeText(). slotValue() does not know {first} and {last}, so whoever fills
  // this has to supply them.
  return life.last == life.first ? "{first}" : "{first} → {last}";
}

namespace {

/// How a String's life ended, where that is not at a line of its own:
/// never, or at a line not told apart.
std::string_view endNote(const StringLife &life) {
  // destroyed is tested first, so untold counts only for a String that was in fact destroyed. A
  // String destroyed at a known line gives an empty note.
  return !life.destroyed ? "never destroyed"
         : life.untold   ? kDestroyedUntold
                         : "";
}

/// Adds \p note, if any, to the list \p notes, after a comma.
void appendNote(std::string &notes, std::string_view note) {
  // Skips an empty note, so callers can pass a result without testing it and no stray comma
  // appears.
  if (!note.empty()) {
    notes += (notes.empty() ? "" : ", ") + std::string(note);
  }
}

/// How a String's life began and ended, where that is not at lines of its
/// own: "built at a line not told apart", "never destroyed", both, or "".
std::string untoldNotes(const StringLife &life) {
  // The beginning of the life comes before its end, so a String with both notes reads "built at a
  // line not told apart, never destroyed".
  std::string notes = life.builtUntold ? kBuiltUntold : "";
  appendNote(notes, endNote(life));
  return notes;
}

} // namespace

// The label of one lifeline. With placed set, for a String that changed and was never destroyed,
// it gives "#{n} {first} → {last}, built at {place}; lines {from}–{to}, never destroyed". The
// caller passes placed as false when it has no place to fill in.
std::string lifelinePattern(const StringLife &life, bool placed) {
  const std::string notes = untoldNotes(life);
  return "#{n} " + lifePattern(life) + (placed ? ", built at {place}" : "") +
         "; lines {from}–{to}" + (notes.empty() ? "" : ", " + notes);
}

// The notes for one String, in a fixed order: longest-lived, short-lived, then those of
// untoldNotes(). The result is empty when none applies. Whether it is the longest-lived is the
// caller's to say, as one life alone cannot show it.
std::string notesText(const StringLife &life, bool longest) {
  std::string notes = longest ? "longest-lived" : "";
  appendNote(notes, life.shortLived() ? "short-lived" : "");
  appendNote(notes, untoldNotes(life));
  return notes;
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
  case Mark::moved:
    return "built by a move";
  case Mark::movedFrom:
    return "moved from, left empty";
  }
  return {};
}

std::string_view arrowKindText(ArrowKind kind) {
  switch (kind) {
  case ArrowKind::copy:
    return "copy";
  case ArrowKind::assignment:
    return "assignment";
  case ArrowKind::concatenation:
    return "concatenation";
  case ArrowKind::move:
    return "move";
  }
  return {};
}

// Describes an arrow between two rows by the Strings at its ends. An avoidable copy from other to
// self gives "#{other} → #{self} (copy); a move could have taken the source's buffer". Since
// slotValue() has no value for {next}, the caller must fill that slot itself.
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
         std::string(arrowKindText(arrow.kind)) + ")" +
         (arrow.avoidable ? "; a move could have taken the source's buffer"
                          : "");
}

// Pairs of a key and its text, with slots still open. The static is built at the first call and
// lives until the program ends, so the reference stays valid. A String whose end is not told apart
// is placed by {to}, the last of its lines, and one whose beginning is not by {from}, the first.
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
      {"destroyedUntold",
       "#{n} was destroyed by line {to}, at a line not told apart"},
      {"builtUntold",
       "#{n} was built by line {from}, at a line not told apart"},
      {"string", "#{n}"},
      {"lines", "{from}–{to}"},
  };
  return words;
}

// The words of predict mode, built once like pageWords(). The key "lines" is in both tables with
// different texts ("Its lines:" here, "{from}–{to}" there), so the two must not be merged into one
// lookup.
const std::vector<PageWord> &predictWords() {
  static const std::vector<PageWord> words{
      {"switch", "Predict, then see"},
      {"switchTitle",
       "At each statement, guess what it does to Strings before the page "
       "shows it"},
      {"question",
       "Statement {n} of {steps}, {place}: how many Strings does it "
       "build, copy, assign to and destroy?"},
      {"built", "built"},
      {"copied", "copied"},
      {"assigned", "assigned to"},
      {"destroyed", "destroyed"},
      {"check", "Check"},
      {"next", "Next statement"},
      {"right", "{name}: {guess}, right"},
      {"wrong", "{name}: {guess}, wrong: it is {count}"},
      {"lines", "Its lines:"},
      {"score", "Score: {right} of {asked} guesses right."},
      {"running", "So far {right} of {asked} right."},
      {"whole", "See the whole run"},
      {"none", "No statement of the program's own code to predict."},
  };
  return words;
}

const PageSentences &pageSentences() {
  // The values go in by position, so their order must match the members of PageSentences. Two
  // sentences swapped here would still compile and show up in each other's place. The last entry,
  // in braces, is the list of the table's column headings.
  static const PageSentences words{
      "Lifetimes: {title}",
      "Lifetimes of the Strings in {title}",
      "Longest-lived: {string}.",
      "Short-lived, destroyed within {rows} rows of being built, named locals "
      "included (dashed lifelines): {list}.",
      "Copies a move could have avoided, since their source was built in the "
      "same statement and destroyed right after, unused (dashed arrows): "
      "{list}.",
      "The chart has {rows} rows, more than the page holds at once as "
      "drawings: the page draws the rows in view as it scrolls, and the table "
      "lists the Strings alive in them.",
      "Click a String to mark it.",
      "← previous",
      "next →",
      "Step through the run with the buttons or the arrow keys; click a row or "
      "a source line to go there.",
      "Line 1.",
      {"String", "characters", "built at", "lines", "lived (rows)", "notes"},
  };
  return words;
}

std::string lineItemText(std::size_t line, const std::string &text) {
  return "line " + std::to_string(line) + ": " + text;
}

// Joins the items shown out of total, which may be more than were passed. Three of three give "a,
// b and c"; two of five give "a, b and 3 more".
std::string listText(const std::vector<std::string> &items, std::size_t total) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // " and " goes before the last item only if it is the last of all. When more are left out, the
    // "and" belongs to the count at the end.
    text += (i == 0 ? "" : i + 1 == total ? " and " : ", ") + items[i];
  }
  // Besides choosing the wording, the test keeps the unsigned subtraction from wrapping around.
  if (total > items.size()) {
    text += " and " + std::to_string(total - items.size()) + " more";
  }
  return text;
}

// The key to the chart's signs. The line for m is added only when moves is true. The text ends
// with a line break in either case, so another key can follow directly.
std::string chartKeyText(bool moves) {
  return std::string(
             "Lifetimes: a column for each String, from its number, where it "
             "is built,\n"
             "down to x, where it is destroyed. = assigned to, + an operand "
             "of\n"
             "operator+, o copied from, ? never destroyed. A column is used "
             "again\n"
             "once its String is gone.\n") +
         (moves ? "m moved from: a move took its buffer and left it empty.\n"
                : "");
}

// Kept apart from chartKeyText() so that a caller can print it only when a chart has such a row.
// Here the * stands by itself, while in chartBuiltUntoldKeyText() it follows a String's number.
std::string_view chartUntoldKeyText() {
  return "* destroyed by this row, at one of the unlabelled lines up to it: "
         "the\n"
         "records show that its destructor ran, but not at which.\n";
}

std::string_view chartBuiltUntoldKeyText() {
  return "A number with * after it: built by this row, at one of the "
         "unlabelled\n"
         "lines up to it: the records show that its constructor ran, but not "
         "at which.\n";
}

// Gives callers outside this unit the same words that untoldNotes() uses, so the chart and the
// notes cannot drift apart.
std::string_view chartBuiltUntoldText() { return kBuiltUntold; }

const ChartWords &chartWords() {
  // Filled by position, as in pageSentences().
  static const ChartWords words{"line", "end"};
  return words;
}

// With the list "#1 and #3" and the ending "killed by signal 6 (Aborted)" this gives "#1 and #3
// never destroyed; the program ended: killed by signal 6 (Aborted)". An empty ending drops
// everything from the semicolon on.
std::string neverDestroyedText(const std::string &list,
                               const std::string &ending) {
  return list + " never destroyed" +
         (ending.empty() ? "" : "; " + programEndedText(ending));
}

std::string programEndedText(const std::string &ending) {
  return "the program ended: " + ending;
}

// ending.code holds an exit status or a signal number, depending on signalled, so the flag must be
// read before the code.
std::string endingText(const Ending &ending) {
  if (!ending.signalled) {
    return "exit status " + std::to_string(ending.code);
  }
  return "killed by " + signalText(ending.code);
}

std::string signalText(int signal) {
  std::string text = "signal " + std::to_string(signal);
  // strsignal() may return null on some systems, and then the number stands alone. Its text may
  // sit in a buffer that a later call overwrites, so it is copied into the string at once.
  if (const char *name = strsignal(signal); name != nullptr) {
    text += std::string(" (") + name + ")";
  }
  return text;
}

std::string otherProcessesText(std::size_t count) {
  return std::to_string(count) +
         " other process(es) wrote records: their lines are marked with "
         "their pid, and the charts show the first process's Strings only";
}

std::string_view usageText() {
  // A raw string: its line breaks and spaces are shown just as typed, and it starts right after
  // the opening bracket so that no blank line comes first. A closing bracket followed directly by
  // a double quote would end it early, so the text must not contain that pair.
  return
      R"(usage: traced-string-view [options] PROGRAM [ARGS...]
       traced-string-view [options] --stdout FILE --records FILE
       traced-string-view [options] --compare PROGRAM_A PROGRAM_B
       traced-string-view [options] --compare --stdout FILE --records FILE
                                              --stdout FILE --records FILE

Runs PROGRAM with String's run records on and shows its output as it
comes: the program's own text as UTF-8, and each trace line on a line of
its own, in UTF-8, with an English gloss and the String it is about
(#2 "bbb"), under the statement of the program's own code that caused it
(which needs -g).

PROGRAM runs on a terminal of its own, so that it buffers its output as in
a terminal window: a line it ended before a crash is shown. Its standard
output and error both show, in order, and it reads the viewer's standard
input. A name without a slash is looked up in PATH, then in the current
folder; a script without #! is run by /bin/sh.

options:
  --no-subscripts   leave out the operator[] lines
  --no-locations    leave out the statements
  --chart           after the output, draw the lifetimes of the Strings
  --html FILE       also write the lifetimes as a web page to FILE
  --predict         with --html, for one run: the page opens in predict
                    mode, asking at each statement how many Strings it
                    builds, copies, assigns and destroys before it shows
                    them (every such page has the switch)
  --stdout FILE     show a saved run instead: its standard output
  --records FILE      and the records it wrote to TRACED_STRING_EVENTS
  --compare         run two programs (or read two saved runs: --stdout and
                    --records twice) and show their Strings side by side,
                    statement by statement: - the first's alone, + the
                    second's
  --help            show this text

Exit status: the program's own, or 128 + N if signal N killed it; 0 for a
saved run, and for two runs compared; 2 for a wrong command line; 125 if
the viewer itself failed (a page it cannot write, say); 126 if PROGRAM was
found but cannot be run (permission denied, say); 127 if there is no such
PROGRAM. SIGINT,
SIGTERM, SIGHUP and SIGQUIT sent to the viewer go to PROGRAM's process
group; the viewer waits for it to end, removes its files and exits 128 + N.
If the viewer's output is a pipe that closes, PROGRAM gets SIGHUP and the
viewer exits 141 (128 + SIGPIPE).
)";
}

// word is the option the message is about. Only the first three errors use it; the others are
// about how options are combined and ignore it.
std::string commandLineErrorText(CommandLineError error,
                                 const std::string &word) {
  switch (error) {
  case CommandLineError::unknownOption:
    return "unknown option " + word;
  case CommandLineError::needsFileName:
    return word + " needs a file name";
  case CommandLineError::givenTooOften:
    return word + " is given too often";
  case CommandLineError::savedRunNeedsBoth:
    return "a saved run needs both --stdout and --records";
  case CommandLineError::predictNeedsHtml:
    return "--predict needs --html FILE";
  case CommandLineError::predictOfOneRun:
    return "--predict is for the page of one run, not of two compared";
  case CommandLineError::compareNeedsSavedTwice:
    return "--compare needs --stdout and --records twice";
  case CommandLineError::programsOrSavedRuns:
    return "give either two programs or two saved runs, not both";
  case CommandLineError::compareNeedsTwo:
    return "--compare needs two programs";
  case CommandLineError::secondNeedsCompare:
    return "a second saved run needs --compare";
  case CommandLineError::programOrSavedRun:
    return "give either PROGRAM or a saved run, not both";
  case CommandLineError::noProgram:
    return "no PROGRAM given";
  }
  return {};
}

std::string commandLineMistakeText(const std::string &error) {
  return error + " (see --help)";
}

std::string cannotWriteText(const std::string &file, int error) {
  // strerror() returns a C string, which picks the overload below that takes the reason as text.
  // The number must be an errno value saved before any other call could change it.
  return cannotWriteText(file, std::strerror(error));
}

std::string cannotWriteText(const std::string &file, const std::string &why) {
  return "cannot write " + file + ": " + why;
}

std::string notRegularFileText() { return "not a regular file"; }

std::string spillFailureText(SpillStep step, int error) {
  // The last branch covers whatever is neither make nor write, so a new SpillStep would be
  // reported as "reading" until it gets a case of its own.
  const char *what = step == SpillStep::make    ? "cannot make it"
                     : step == SpillStep::write ? "writing"
                                                : "reading";
  return std::string("cannot keep the page's data in a temporary file: ") +
         what + ": " + std::strerror(error);
}

// Returns literals, so the caller has nothing to free and the pointer stays valid. Unlike
// programFailureText(), it does not add the system's reason. The text after the switch serves for
// a step outside the enumerators.
const char *runFailureText(RunStep step) {
  switch (step) {
  case RunStep::blockSignals:
    return "cannot block signals";
  case RunStep::makePipe:
    return "cannot make a pipe";
  case RunStep::startProcess:
    return "cannot start a process";
  case RunStep::waitForOutput:
    return "cannot wait for the program's output";
  case RunStep::setSignalAction:
    return "cannot set a signal's action";
  case RunStep::makeSignalPipe:
    return "cannot make a pipe for signals";
  case RunStep::catchSignals:
    return "cannot catch signals";
  case RunStep::readSignalAction:
    return "cannot read a signal's action";
  case RunStep::setDescriptorFlags:
    return "cannot set a descriptor's flags";
  }
  return "cannot run the program";
}

std::string noTerminalText(int error) {
  return std::string("no pseudo-terminal (") + std::strerror(error) +
         "): the program's input and output go through pipes";
}

// Says which step failed and adds the system's reason: for ENOENT while running ./prog, "cannot
// run ./prog: No such file or directory". The program's name is not used when making the folder
// fails, as that step does not concern it.
std::string programFailureText(ProgramStep step, const std::string &program,
                               int error) {
  std::string what;
  switch (step) {
  case ProgramStep::makeFolder:
    what = "cannot make a temporary directory";
    break;
  case ProgramStep::run:
    what = "cannot run " + program;
    break;
  case ProgramStep::waitFor:
    what = "cannot wait for " + program;
    break;
  }
  return what + ": " + std::strerror(error);
}

namespace {

/// A program the viewer runs, as its messages name it: "./prog (pid 42)".
std::string childName(const std::string &program, long long pid) {
  return program + " (pid " + std::to_string(pid) + ")";
}

} // namespace

std::string wentOnText(const std::string &program, long long pid, int signal) {
  return childName(program, pid) + " went on after " + signalText(signal) +
         ": ended at the second signal (SIGKILL)";
}

std::string stoppedText(const std::string &program, long long pid, int signal) {
  // The pid appears twice: once to name the process and once in a kill command that can be typed
  // as shown.
  return childName(program, pid) + " is stopped by " + signalText(signal) +
         ": kill -CONT " + std::to_string(pid) +
         " lets it go on, Ctrl-C ends it";
}

std::string cannotReadText(const std::string &file, const std::string &why) {
  return "cannot read " + file + ": " + why;
}

std::string cannotReadText(const std::string &file, int error) {
  // Turns the error number into text and hands it to the overload above, so both forms share one
  // wording.
  return cannotReadText(file, std::strerror(error));
}

std::string runRecordsName() { return "the run records"; }

std::string cutShortText() {
  return "another process cut the file short while it was read";
}

std::string noRecordsText() {
  return "the program wrote no run records, so no line could be matched "
         "with its String (its own output may say why)";
}

// The reason why one record was not usable. The first three problems concern the whole line and
// ignore field; the rest name it, so a missing "self" gives: "self" is missing. leftOutText() has
// the form to put such a reason after a line number.
std::string recordProblemText(RecordProblem problem, std::string_view field) {
  // Captures the view by value, not the characters behind it, which is enough because the lambda
  // is used only within this call.
  const auto about = [field](const char *what) {
    return "\"" + std::string(field) + "\" " + what;
  };
  switch (problem) {
  case RecordProblem::tooLong:
    return "it is longer than " + std::to_string(kMaxRecordLine) + " bytes";
  case RecordProblem::notJson:
    return "it is not valid JSON";
  case RecordProblem::notAnObject:
    return "it is not a JSON object";
  case RecordProblem::missing:
    return about("is missing");
  case RecordProblem::notANumber:
    return about("is not a number");
  case RecordProblem::notAWholeNumber:
    return about("is not a non-negative whole number");
  case RecordProblem::outOfRange:
    return about("is out of range");
  case RecordProblem::notAString:
    return about("is not a string");
  case RecordProblem::beyondLatin1:
    return about("holds a character beyond U+00FF");
  case RecordProblem::notAnAddress:
    return about("is not a hexadecimal address");
  case RecordProblem::notAList:
    return about("is not a list");
  case RecordProblem::notAFrame:
    return about("holds a frame that is not [module, address]");
  case RecordProblem::notTrueOrFalse:
    return about("is not true or false");
  case RecordProblem::noSuchMember:
    return about("names no traced member");
  case RecordProblem::noSuchType:
    return about("names no traced type");
  case RecordProblem::empty:
    return about("is empty");
  }
  return {};
}

std::string leftOutText(std::size_t line, const std::string &why) {
  return "records line " + std::to_string(line) + " is left out: " + why;
}

std::string noStatementsText(const std::string &module, int error) {
  // An error of 0 means that no system call failed, so the reason given is that the module is not
  // a regular file.
  return "no statements from " + module + ": " +
         (error != 0 ? std::string(std::strerror(error))
                     : notRegularFileText());
}

std::string debugLinkMissingText(const std::string &module,
                                 const std::string &link) {
  return "no statements from " + module + ": its debug information is in " +
         link +
         ", found neither beside it, in .debug/ nor under /usr/lib/debug";
}

std::string dwoMissingText(const std::string &module, std::size_t missing,
                           std::size_t split) {
  // missing is a part of split: 2 and 5 give "no statements from 2 of the 5 files", so some
  // statements of the module may still be known.
  return "no statements from " + std::to_string(missing) + " of the " +
         std::to_string(split) + " files compiled with -gsplit-dwarf into " +
         module + ": their .dwo files are not where the build left them";
}

std::string runHeading(Side side, const std::string &title,
                       const std::string &ending) {
  // The signs are those of a unified diff's file headers, and match the - and + that mark lines
  // found in one run only. The first run with its ending reads "--- ./a: exit status 0".
  return (side == Side::first ? "--- " : "+++ ") + title +
         (ending.empty() ? "" : ": " + ending);
}

std::string_view noCommonStatementText() {
  return "the two runs share no statement: the first's lines (-), then the "
         "second's (+)";
}

std::string_view elsewhereText() {
  // Starts with a space so that it can be put straight after a line's text.
  return " (at another statement in the other run)";
}

std::string_view noStatementText() {
  return "(no statement of the program's own code)";
}

const ComparePageWords &comparePageWords() {
  // Filled by position: the order must match the members of ComparePageWords, or the two buttons
  // or the two runs' names trade places.
  static const ComparePageWords words{
      "◀ previous", "next ▶", "the first run (-)", "the second run (+)",
      "Row {row} of {rows}: the arrow keys or a click step through both runs "
      "at once."};
  return words;
}

// One line that sums up two runs, from the strongest difference down: first the members called a
// different number of times, then the same counts with calls elsewhere or in another order, then
// no difference at all. Whether the output is the same is told in each case.
std::string differencesText(const Comparison &comparison) {
  std::string counts;
  for (const auto &entry : comparison.counts) {
    // entry.second[0] is the first run's count and [1] the second's; equal counts are left out.
    // Copies going from 3 to 1 and moves from 0 to 2 give "copy constructor: 3 → 1, move
    // constructor: 0 → 2".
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
  // Reached only when all the counts agree, so what still differs is where the calls were made or
  // their order.
  if (!comparison.same()) {
    return std::string("the same calls, at other statements or in another "
                       "order; ") +
           output;
  }
  return comparison.outputSame ? "the same Strings and output"
                               : "the same Strings; output differs";
}

} // namespace viewer
