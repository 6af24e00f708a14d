// What the views say about a run, in English, in one place: the names of
// Strings, what each event does, the summary line, and every sentence of
// the page.
//
// A sentence that names values of the run is written as a pattern with
// slots, `{self} {chars} copied from {other}`: the slots are filled from
// the event (see Slot below). The terminal fills the patterns here; the
// page carries the same patterns and values as data, and its script only
// fills them in, so every sentence has one author.
#ifndef TRACED_STRING_VIEWER_WORDING_H
#define TRACED_STRING_VIEWER_WORDING_H

#include "compare/Comparison.h"
#include "model/Model.h"
#include "narration/Marks.h"
#include "run/Waiting.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

/// How many of a String's characters a description shows at most.
constexpr std::size_t kCharsShown = 24;
/// The characters a line that is too wide shows instead, fewer each time.
constexpr std::size_t kShownSteps[] = {kCharsShown, 12, 6, 3};

/// The slots of an event's patterns, and what fills each:
///   {self} {other}   the numbers of the Strings involved (the pattern
///                    writes "#" before them, or "#?" for one not known)
///   {chars}          the String's characters after the call, quoted; for
///                    a line of the program's own output, its text
///   {otherChars}     the other String's characters, quoted
///   {offset}         a subscript's offset
///   {pid}            the process that wrote the line
///   {thread}         the thread of its process that wrote it, as the
///                    narration names it (shownThread())
///   {subscripts} {constSubscripts}  the subscripts folded into the event
///   {line}           the event's line number in the view
///   {place}          its statement, as placeText() says it
///   {next}           the String built by the chart's next row (arrows of
///                    operator+ to its working String)
/// A String's patterns have the slots {n} (its number), {first}, {last}
/// (its characters when built and at the end), {place} (where it was
/// built), {from}, {to} (the lines of its first and last event) and {span}
/// (the rows it lived).
/// Fills \p pattern's slots with \p value(name): a slot is a name of
/// letters in braces; braces around anything else are kept as they are.
/// The page's script fills its patterns by the same rule (page/fill.js),
/// and one table of cases tests both.
template <typename Value>
std::string fill(std::string_view pattern, const Value &value) {
  const auto isLetter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::string text;
  text.reserve(pattern.size() + 16);
  std::size_t i = 0;
  for (std::size_t open = pattern.find('{'); open != std::string_view::npos;
       open = pattern.find('{', open + 1)) {
    std::size_t close = open + 1;
    while (close < pattern.size() && isLetter(pattern[close])) {
      ++close;
    }
    if (close == open + 1 || close == pattern.size() || pattern[close] != '}') {
      continue;
    }
    text.append(pattern.substr(i, open - i));
    text.append(value(pattern.substr(open + 1, close - open - 1)));
    i = close + 1;
    open = close;
  }
  text.append(pattern.substr(i));
  return text;
}

/// "#3": a String the records saw built, by its number.
std::string numberName(unsigned long long number);

/// A String's characters as a description shows them: "aaa" in quotes.
std::string charsText(const Chars &chars, std::size_t shown = kCharsShown);

/// The English name of a traced member: "copy constructor", "operator[]".
std::string_view glossOf(Member member);

/// The value of slot \p name for \p event, as the patterns below use it;
/// characters are shown up to \p shown bytes.
std::string slotValue(const Model &model, const Event &event,
                      std::string_view name, std::size_t shown = kCharsShown);

// Patterns of an event. Each is decided by what kind of event it is (its
// member, whether it has a record, its process, ...), never by the values
// its slots take, so that events alike share one pattern.

/// What a trace line is about, beside its gloss: `#{self} {chars} ← copy
/// of #{other}`, `#{self} {chars} [{offset}]`; ` (pid {pid})` after it
/// when another process than the first wrote it, ` (thread {thread})` when
/// another thread than its process's first did; why it has no String when
/// several processes could have printed it; empty for another trace line
/// without a record.
std::string tracePattern(const Model &model, const Event &event);

/// What an event does, in a chart's row: `#{self} {chars} copied from
/// #{other}`; a line of the program's own output is "| {chars}".
std::string chartPattern(const Model &model, const Event &event);

/// "{subscripts}× operator[], {constSubscripts}× operator[]const", the
/// parts whose count is not zero; empty if none is.
std::string foldedPattern(const Event &event);

/// A chart row's text: the chart pattern, and the folded subscripts in
/// parentheses after it.
std::string rowPattern(const Model &model, const Event &event);

/// A line of the run as the page's step panel says it: the trace line in
/// UTF-8, its gloss and what it is about.
std::string stepPattern(const Model &model, const Event &event);

/// The title of an event's markers on the page: its line, the step
/// pattern, and its statement.
std::string titlePattern(const Model &model, const Event &event);

// The patterns filled for the terminal.

/// tracePattern() filled in.
std::string traceText(const Model &model, const Event &event,
                      std::size_t shown = kCharsShown);

/// chartPattern() filled in.
std::string chartText(const Model &model, const Event &event,
                      std::size_t shown = kCharsShown);

/// foldedPattern() filled in: "6× operator[], 3× operator[]const", or
/// empty.
std::string foldedSubscripts(const Event &event);

/// A String's characters over its life: `"" -> "aaabbb"`, with \p arrow,
/// each the first \p shown of them.
std::string lifeText(const StringLife &life, const char *arrow,
                     std::size_t shown = kCharsShown);

/// What the standard library did between \p statement and the calls it
/// led to, in plain words; empty where the statement made them itself.
std::string libraryText(const Statement &statement);

/// The line above destructors run as an exception unwinds the stack.
std::string unwindingText();

/// Said above a copy or an assignment (\p member) of a temporary: String
/// has no move operations, so it copies.
std::string notMovedText(Member member);

/// The note of a MovableString copied (\p member: the copy constructor) or
/// assigned by a copy, where the statement moves a const object.
std::string constMovedText(Member member);

/// The note of a move, with the slot {other}: its source is left empty.
std::string leftEmptyPattern();

/// "demo/Demonstration.cpp:16", and " (member of Person)" where the call
/// came through a member the compiler wrote.
std::string placeText(const Statement &statement);

/// A function of the program's own code, as a path names it: "main",
/// "clone()", "Animal(…)" where it takes arguments, "lambda" for a
/// lambda's body; the demangled \p function shortened to its own name.
std::string ownFunctionName(const std::string &function);

/// The way from \p statement out through the program's own functions that
/// led to it: ":19 clone() ← :28 main", a file named only where it is not
/// the statement's or the frame's before; empty where the statement's
/// function was the outermost of the program's own.
std::string callersText(const Statement &statement);

/// The whole path, the statement first: "zoo.cpp:10 Animal(…) ← :19
/// clone() ← :28 main"; empty where callersText() is.
std::string pathText(const Statement &statement);

/// What a line the program may never have printed says after its
/// description: " [not printed]", or " [printed? unknown]" where a line
/// left unlabelled may have been its own; empty for a printed line.
std::string printedText(const Event &event);

/// Which process and thread wrote \p event, as a trace line ends with
/// them: " (pid 4243)", " (thread 2)"; empty for the first process's first
/// thread and for a line left unlabelled.
std::string processText(const Model &model, const Event &event);

/// The run in one line: "5 Strings, 34 trace lines (2 not printed)".
std::string countsText(const Model &model);

/// The run's last line: countsText(), and "; " \p ending (endingText())
/// where the run has one.
std::string summaryText(const Model &model, const std::string &ending);

/// Said instead of the lifetimes when the run built no String.
std::string_view noStringText();

/// Said once when \p program has no debug information, so that no trace
/// line could be given its statement.
std::string noDebugInfoText(const std::string &program);

/// Said once the page is written to \p file: where it is, and the command
/// that opens it: xdg-open, or Windows' own under WSL (\p wsl).
std::string pageWrittenText(const std::string &file, bool wsl);

// The patterns of a String on the page: {n}, {first}, {last}, {place},
// {from}, {to}, {span} as above.

/// The title of its lifeline: `#{n} {first} → {last}, built at {place};
/// lines {from}–{to}`, and whether it was built at a line not told apart,
/// and never destroyed or destroyed at a line not told apart.
std::string lifelinePattern(const StringLife &life, bool placed);

/// Its characters over its life: "{first}" or "{first} → {last}".
std::string lifePattern(const StringLife &life);

/// Its notes in the page's table: "longest-lived short-lived", ...
std::string notesText(const StringLife &life, bool longest);

/// What a mark means, in the page's key: "built as a copy".
std::string_view meaningOf(Mark mark);

/// What an arrow of \p kind shows, in its title: "copy", "assignment".
std::string_view arrowKindText(ArrowKind kind);

/// The title of an arrow: `#{other} → #{self} (copy)`, and why a move
/// could have avoided it.
std::string arrowPattern(const Arrow &arrow);

/// A sentence of the page that names no event: its name, as the page's
/// script asks for it, and its pattern.
struct PageWord {
  std::string_view name;
  std::string_view pattern;
};

/// Every such sentence: the step panel's, the key's, the chart's last row.
const std::vector<PageWord> &pageWords();

/// The sentences of the page's predict mode: its switch, the question
/// asked at each statement ({n} of {steps}, at {place}), the names of the
/// four counts, each guess judged ({name}, {guess}, {count}), and the
/// score ({right}, {asked}).
const std::vector<PageWord> &predictWords();
/// The words of the page outside any event's pattern: its title and
/// heading, the sentences of its summary, its buttons and the headings of
/// its table. Patterns: {title} the run's name, {string} a String's
/// number, {rows} a count of rows, {list} a listing (listText()).
struct PageSentences {
  std::string_view title;        ///< the window's title
  std::string_view heading;      ///< the page's heading
  std::string_view longestLived; ///< "Longest-lived: {string}."
  std::string_view shortLived;   ///< the short-lived Strings, {rows} {list}
  std::string_view avoidable;    ///< the copies a move could have avoided
  std::string_view drawnInView;  ///< a chart of {rows} drawn as it scrolls
  std::string_view click;        ///< the key's last word
  std::string_view previous;     ///< the buttons
  std::string_view next;
  std::string_view stepping;  ///< how to step
  std::string_view firstStep; ///< the step panel before the script runs
  std::vector<std::string_view> columns; ///< the table's headings
};
const PageSentences &pageSentences();

/// An item of a listing that names a line: "line 16: {text}".
std::string lineItemText(std::size_t line, const std::string &text);

/// A listing as a sentence says it: "#1, #2 and #3", the first \p items of
/// \p total, and " and N more" for the rest.
std::string listText(const std::vector<std::string> &items, std::size_t total);

/// The text chart's key, over its list of Strings; with \p moves, the mark
/// of a String moved from too.
std::string chartKeyText(bool moves);

/// Added to the text chart's key where a String was destroyed at a line
/// not told apart (StringLife::untold), whose column ends in `*`.
std::string_view chartUntoldKeyText();
/// Added to the text chart's key where a String was built at a line not
/// told apart (StringLife::builtUntold), whose column begins with its
/// number and `*`.
std::string_view chartBuiltUntoldKeyText();
/// Put after such a String's characters in the text chart's list of
/// Strings, where the others name the place they were built.
std::string_view chartBuiltUntoldText();

/// The text chart's column of line numbers: its heading, and the label of
/// its last row, for the Strings never destroyed.
struct ChartWords {
  std::string_view line;
  std::string_view end;
};
const ChartWords &chartWords();

/// The text chart's last row, for Strings never destroyed: `{list} never
/// destroyed`, and how the program ended where \p ending says it.
std::string neverDestroyedText(const std::string &list,
                               const std::string &ending);

/// "the program ended: exit status 0", with \p ending (endingText()).
std::string programEndedText(const std::string &ending);

/// How a program ended: "exit status 0", "killed by signal 6 (Aborted)".
std::string endingText(const Ending &ending);

/// "signal 6 (Aborted)": a signal's number and what the system calls it.
std::string signalText(int signal);

/// Said when processes other than the first wrote records.
std::string otherProcessesText(std::size_t count);

// The command line and the viewer's own messages.

/// The text that --help prints.
std::string_view usageText();

/// The ways a command line can be wrong.
enum class CommandLineError : unsigned char {
  unknownOption, ///< {word}
  needsFileName, ///< {word}
  givenTooOften, ///< {word}
  savedRunNeedsBoth,
  predictNeedsHtml,
  predictOfOneRun,
  compareNeedsSavedTwice,
  programsOrSavedRuns,
  compareNeedsTwo,
  secondNeedsCompare,
  programOrSavedRun,
  noProgram,
};

/// The one line that says what is wrong with a command line; \p word is
/// the option it is about, where it is about one.
std::string commandLineErrorText(CommandLineError error,
                                 const std::string &word = "");

/// The line that tells a mistake \p error on the command line, and where
/// the right way is told.
std::string commandLineMistakeText(const std::string &error);

/// "cannot write FILE: the system's reason".
std::string cannotWriteText(const std::string &file, int error);

/// "cannot write FILE: WHY".
std::string cannotWriteText(const std::string &file, const std::string &why);

/// Why a path that names a FIFO, a device or a folder is neither read nor
/// written: a FIFO would hold the viewer up, a device would never end.
std::string notRegularFileText();

/// What the page's temporary file could not do: made, written or read.
enum class SpillStep : unsigned char { make, write, read };

/// Why the page's data cannot be kept in its temporary file.
std::string spillFailureText(SpillStep step, int error);

/// A system call that running a program needs, which may fail.
enum class RunStep : unsigned char {
  blockSignals,
  makePipe,
  startProcess,
  waitForOutput,
  setSignalAction,
  makeSignalPipe,
  catchSignals,
  readSignalAction,
  setDescriptorFlags,
};

/// What the viewer could not do at \p step: "cannot make a pipe". The
/// system's reason follows it.
const char *runFailureText(RunStep step);

/// Said once where the system gives no pseudo-terminal, with its reason.
std::string noTerminalText(int error);

/// What the viewer could not do to run a program, before it shows it.
enum class ProgramStep : unsigned char {
  makeFolder, ///< the temporary folder that holds its records
  run,        ///< start it
  waitFor,    ///< wait for it to end
};

/// "cannot run PROGRAM: the system's reason" for \p error, an errno;
/// \p program is named where the step is about it.
std::string programFailureText(ProgramStep step, const std::string &program,
                               int error);

/// Said when \p program went on after the ending signal \p signal sent to
/// it, which is why the viewer sent it SIGKILL; \p pid is its process.
std::string wentOnText(const std::string &program, long long pid, int signal);

/// Said when \p program is stopped by \p signal: how to let it go on, or
/// end it.
std::string stoppedText(const std::string &program, long long pid, int signal);

/// "cannot read FILE: WHY".
std::string cannotReadText(const std::string &file, const std::string &why);

/// "cannot read FILE: the system's reason".
std::string cannotReadText(const std::string &file, int error);

/// What the messages call the records of a run the viewer started, which
/// lie in its temporary folder under no name the user gave.
std::string runRecordsName();

/// Why records written through the mapping could not be read whole.
std::string cutShortText();

/// Said when the program's output has trace lines and no run record
/// explains them.
std::string noRecordsText();

/// Why a line of the records file is refused: the line as a whole, or one
/// of its fields.
enum class RecordProblem : unsigned char {
  tooLong,     ///< longer than kMaxRecordLine bytes
  notJson,     ///< not valid JSON
  notAnObject, ///< valid JSON, but no object
  // About one field, named as the line names it.
  missing,
  notANumber,
  notAWholeNumber, ///< a number, but negative, a fraction or too large
  outOfRange,      ///< a whole number above the field's limit
  notAString,
  beyondLatin1, ///< a character beyond U+00FF, which stands for no byte
  notAnAddress,
  notAList,
  notAFrame, ///< a frame of the stack that is not [module, address]
  notTrueOrFalse,
  noSuchMember,
  noSuchType,
  empty,
};

/// Why a line is refused: `"count" is out of range` for a problem of
/// \p field, "it is not valid JSON" for one of the whole line.
std::string recordProblemText(RecordProblem problem,
                              std::string_view field = {});

/// "records line 3 is left out: WHY", for the line numbered \p line.
std::string leftOutText(std::size_t line, const std::string &why);

/// Said once for a module none of whose statements can be read: \p error
/// is the errno of opening it, or 0 where it is not a regular file.
std::string noStatementsText(const std::string &module, int error);

/// Said once for a module whose debug information is in the file \p link,
/// found neither beside it, in .debug/ nor under /usr/lib/debug.
std::string debugLinkMissingText(const std::string &module,
                                 const std::string &link);

/// Said once for a module \p missing of whose \p split files compiled with
/// -gsplit-dwarf have no .dwo file where the build left it.
std::string dwoMissingText(const std::string &module, std::size_t missing,
                           std::size_t split);

// Two runs side by side (see compare/Comparison.h).

/// A run's heading: "--- {title}: {ending}" for the first, "+++ ..." for
/// the second; without an ending for a saved run.
std::string runHeading(Side side, const std::string &title,
                       const std::string &ending);

/// Said first when two runs have no statement in common.
std::string_view noCommonStatementText();

/// Said after a destruction that the other run makes at another statement.
std::string_view elsewhereText();

/// Said over trace lines that no statement of the program's own code
/// caused.
std::string_view noStatementText();

/// The last line's text: "copy constructor: 4 → 2, destructor: 7 → 5;
/// output the same", or "the same Strings and output".
std::string differencesText(const Comparison &comparison);

/// The compare page's own words: its buttons, the names of its columns,
/// and its step line, a pattern with the slots {row} and {rows}.
struct ComparePageWords {
  std::string_view previous;
  std::string_view next;
  std::string_view firstColumn;
  std::string_view secondColumn;
  std::string_view step;
};
const ComparePageWords &comparePageWords();

} // namespace viewer

#endif // TRACED_STRING_VIEWER_WORDING_H
