// Every sentence the viewer says, of every kind of event, String, statement
// and run, as one table written to the standard output: the test
// `sentences` compares it with tests/expected/sentences.txt, which
// tools/regenerate-expected.py rewrites after a change of wording. The
// other tests of the viewer's parts check structure (kinds, numbers,
// roles, statements) and leave the English to this table.
#include "HandBuiltRuns.h"
#include "model/Analyses.h"
#include "narration/Narration.h"
#include "views/Wording.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace viewer;
using namespace viewer::handbuilt;

/// Prints \p name, then each of \p lines indented under it (a line of
/// several, each).
void row(const std::string &name, const std::vector<std::string> &lines) {
  // The newline added to the text closes its last line, so that one is printed too. Blank lines go
  // out without the indent: "a\n\nb" gives an indented a, an empty line and an indented b.
  std::cout << name << '\n';
  for (const std::string &text : lines) {
    std::string line;
    for (const char c : text + "\n") {
      if (c == '\n') {
        std::cout << (line.empty() ? "" : "    " + line) << '\n';
        line.clear();
      } else {
        line += c;
      }
    }
  }
}

/// \p each of \p items, a line each.
template <typename Items, typename Each>
std::vector<std::string> linesOf(const Items &items, Each each) {
  // The vector gets its full size first, because std::transform writes over elements that must
  // already exist. std::size and std::begin take plain arrays as well as containers.
  std::vector<std::string> lines(std::size(items));
  std::transform(std::begin(items), std::end(items), lines.begin(), each);
  return lines;
}

/// Lines \p more after \p lines.
std::vector<std::string> joined(std::vector<std::string> lines,
                                const std::vector<std::string> &more) {
  // lines was taken by value, so the caller's vector stays as it was, and more may even be that
  // same vector.
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Leaves any slot in the text as it stands. This serves the notes of a statement, which come with
// no model or event to take values from; event() fills the slots of its notes itself.
std::string noteLine(const Note &note) {
  return std::string(classOf(note.kind)) + ": " + note.text;
}

// Turns a pattern into a finished sentence: fill hands over the name of a slot, and slotValue
// answers with its text for this event of the model.
std::string filled(const Model &model, const Event &event,
                   const std::string &pattern) {
  return fill(pattern, [&](std::string_view slot) {
    return slotValue(model, event, slot);
  });
}

/// What every view says of the last event of \p records.
void event(const std::string &name, const std::vector<Record> &records,
           std::vector<std::optional<Statement>> statements = {},
           const std::string &output = "") {
  // An empty output stands for the usual case, a program that wrote nothing but the trace lines of
  // records, so a run whose output is really empty cannot be asked for here.
  const EventsAsTheyCome run =
      eventsOf(records, output.empty() ? printed(records) : output,
               std::move(statements));
  const Model &model = run.model;
  // records must yield at least one event, as back() of an empty vector is undefined.
  const Event &last = run.events.back();
  // The size is tested first: with a single event there is none before it, and size() - 2 would
  // wrap round to a huge index.
  const bool folded = run.events.size() > 1 &&
                      foldsInto(last, run.events[run.events.size() - 2]);
  const Narration said = narrate(model, last, folded, false);
  // These five lines come out whatever the event, so a missing row shows as (folded) and not as a
  // gap. The row, step and title are patterns whose slots need filling; the trace and chart texts
  // are used as they come.
  const std::vector<std::string> lines = {
      "trace: " + traceText(model, last), "chart: " + chartText(model, last),
      "row: " + (said.row ? filled(model, last, *said.row) : "(folded)"),
      "step: " + filled(model, last, said.step),
      "title: " + filled(model, last, said.title)};
  row(name,
      joined(joined(lines, linesOf(said.notes,
                                   [&](const Note &note) {
                                     // The class is printed with the text, so a note that moves to
                                     // another class but keeps its wording still changes the
                                     // table.
                                     return std::string(classOf(note.kind)) +
                                            ": " +
                                            filled(model, last, note.text);
                                   })),
             linesOf(said.arrows, [&](const Arrow &arrow) {
               return "arrow: " + filled(model, last, arrowPattern(arrow));
             })));
}

// Gives a row to each member in kMembers, then to cases that the member alone does not bring out.
// event() tells of the last record, so those before it set the scene, such as building the String
// that is then used.
void events() {
  std::cout << "== events\n";
  // Each member's call on #1 "a" or #3, with #2 "b" as the other String.
  const Record built = call(Member::constructor, 1, "a");
  const Record other = call(Member::constructor, 2, "b");
  for (const auto &format : traced_string::records::kMembers) {
    // A constructor builds a new String, #3, since the two records before have built #1 and #2;
    // other members act on #1. An other of 0 means that no second String takes part.
    Record last = call(format.member, isConstructor(format.member) ? 3 : 1,
                       format.self == Role::built ? "c" : "a",
                       format.other == Role::none ? 0 : 2);
    // Here the record must tell of two operands, so plus() makes it anew from #1 "a" and #2 "b"
    // and the one built above is dropped.
    if (format.other == Role::operand) {
      last = plus(1, "a", 2, "b");
    }
    event(std::string(nameOf(format.member)), {built, other, last});
  }
  event("a String not known", {call(Member::constructor, 0, "x")});
  // Offset 0 is a real position, the first character, while the next row has no offset at all; the
  // two must not be taken for each other.
  event("an offset of 0", {subscript(1, "ab", 0)});
  event("no offset", {subscript(1, "ab", std::nullopt)});
  event("assigned from itself", {call(Member::constructor, 1, "s"),
                                 call(Member::assignment, 1, "s", 1)});
  event("another process", {call(Member::constructor, 1, "a"),
                            from(8, call(Member::destructor, 2, "b"))});
  event("operator+", {plus(1, "a", 2, "b")});
  Record unwinding = call(Member::destructor, 1, "a");
  unwinding.unwinding = true;
  event("a destructor as an exception unwinds", {built, unwinding});
  // Two calls are recorded, but the output given below holds the constructor's trace line alone.
  // The destructor, which the row tells of, thus has a record and no line.
  const std::vector<Record> notPrinted = {built,
                                          call(Member::destructor, 1, "a")};
  event("a line never printed", notPrinted, {},
        std::string(formatOf(Member::constructor).traceLine));
  Statement placed = at(5);
  placed.memberOf = "Person";
  event("at a statement", {call(Member::constructor, 1, "a")}, {placed});
  // The trace line lands inside the program's own word "output", with "out" before it and "put"
  // after it.
  event("the program's own output, cut by a trace line", {built}, {},
        "out" + printed({built}) + "put\n");
  const std::vector<Record> copies = {
      call(Member::constructor, 1, "tmp"),
      call(Member::copy_constructor, 2, "tmp", 1)};
  event("a copy", copies, {at(5), at(5)});
  // The subscripts come after the copy, one on #2 and one on #1. event() cannot show this, as it
  // tells of the last event, so the whole run is modelled and events[1], the copy just before
  // them, is asked.
  std::vector<Record> folded = copies;
  folded.push_back(call(Member::subscript, 2, "tmp"));
  folded.push_back(call(Member::const_subscript, 1, "tmp"));
  const Model model = modelOf(folded, printed(folded));
  row("subscripts folded", {"row: " + rowPattern(model, model.events[1]),
                            "folded: " + foldedSubscripts(model.events[1])});
}

void statements() {
  std::cout << "== statements\n";
  Statement statement = at(16);
  statement.function = "Dog::clone() const";
  statement.callers = {{"zoo.cpp", 28, "main"}, {"mine.cpp", 3, "g(int)"}};
  const StatementNarration said = narrateStatement(statement);
  row("a statement with callers",
      {"where: " + said.where, "callers: " + said.callers,
       "path: " + said.path});
  // Nothing but the flag is set: this statement gets no file, line or callers here, and where is
  // the one text printed.
  Statement afterMain;
  afterMain.afterMain = true;
  row("after main", {"where: " + narrateStatement(afterMain).where});
  // Each kind of work, with a function it is told of.
  const LibraryCall calls[] = {
      {LibraryWork::growthCopies, "std::vector::push_back", false, ""},
      {LibraryWork::growthCopiesNotMoved, "std::vector::push_back", false,
       "Note"},
      {LibraryWork::growthMoves, "std::vector::push_back", false, ""},
      {LibraryWork::growthDestroys, "std::vector::push_back", false, ""},
      {LibraryWork::ownCopy, "std::vector::push_back", false, ""},
      {LibraryWork::ownMove, "std::vector::push_back", false, ""},
      {LibraryWork::ownMove, "std::optional::operator=", true, ""},
      {LibraryWork::builtInPlace, "std::vector::emplace_back", false, ""},
      {LibraryWork::builtInPlace, "std::optional::emplace", true, ""},
      {LibraryWork::shifting, "std::vector::erase", false, ""},
      {LibraryWork::removing, "std::list::pop_back", false, ""},
      {LibraryWork::releasing, "std::optional::reset", true, ""},
      {LibraryWork::replacing, "std::variant::emplace", true, ""},
      {LibraryWork::copying, "std::pair", false, ""},
      {LibraryWork::copying, "std::any", true, ""},
      {LibraryWork::destroyed, "std::map", false, ""},
      {LibraryWork::destroyed, "std::function", true, ""},
      {LibraryWork::assigning, "std::vector::operator=", false, ""},
      {LibraryWork::assigning, "std::optional::operator=", true, ""},
      {LibraryWork::sortCopies, "std::sort", false, ""},
      {LibraryWork::sortAssigns, "std::sort", false, ""},
      {LibraryWork::sortDestroys, "std::sort", false, ""},
      {LibraryWork::swapCopies, "std::reverse", false, ""},
      {LibraryWork::swapAssigns, "std::reverse", false, ""},
      {LibraryWork::swapDestroys, "std::reverse", false, ""},
      {LibraryWork::algorithmAssigns, "std::fill", false, ""},
      {LibraryWork::threadCopies, "std::thread", false, ""},
      {LibraryWork::loopConverts, "std::pair", false, ""},
      {LibraryWork::loopCopies, "std::pair", false, ""},
      {LibraryWork::loopDestroys, "std::pair", false, ""},
      {LibraryWork::other, "std::map::at", false, ""},
  };
  std::vector<std::string> notes;
  // Inside the loop, call is an entry of the table above and hides the helper call() that makes
  // records.
  for (const LibraryCall &call : calls) {
    Statement inLibrary = at(3);
    inLibrary.library = call;
    // at(0) throws if there is no note, which would end the program and cut the table short, so
    // narrateStatement must have a note for each kind of work listed above. Further notes would
    // not be printed.
    notes.push_back(noteLine(narrateStatement(inLibrary).notes.at(0)));
  }
  row("the library's work", notes);
  row("no statement", {std::string(noStatementText())});
}

void strings() {
  std::cout << "== Strings\n";
  StringLife life;
  life.number = 1;
  life.first = {"a", 1};
  life.last = {"ab", 2};
  // Must be copied before life is marked as destroyed below, or open would be destroyed too. Its
  // last value then goes back to the first, "a", so the row shows a String whose text did not
  // change.
  StringLife open = life;
  open.last = life.first;
  life.destroyed = true;
  row("a String", {lifelinePattern(life, true), lifePattern(life),
                   lifeText(life, "->"), notesText(life, true)});
  row("a String never destroyed", {lifelinePattern(open, false),
                                   lifePattern(open), notesText(open, false)});
  StringLife untold = life;
  untold.untold = true;
  row("a String destroyed at a line not told apart",
      {lifelinePattern(untold, false), notesText(untold, false)});
  // Copied from life and not from untold, so that the two flags are shown one at a time.
  StringLife builtUntold = life;
  builtUntold.builtUntold = true;
  row("a String built at a line not told apart",
      {lifelinePattern(builtUntold, false), notesText(builtUntold, false),
       std::string(chartBuiltUntoldText())});
  row("its number", {numberName(3)});
}

void runs() {
  std::cout << "== runs\n";
  const std::vector<Record> one = {call(Member::constructor, 1, "a")};
  const std::vector<Record> two = {call(Member::constructor, 1, "a"),
                                   call(Member::destructor, 1, "a")};
  // The same calls as in two. The difference comes below, where this model gets printed(one) as
  // its output and so lacks the destructor's trace line.
  const std::vector<Record> unprinted = {call(Member::constructor, 1, "a"),
                                         call(Member::destructor, 1, "a")};
  // Lines whose process, or whose thread too, is not known.
  Model unlabelled = modelOf(two, printed(two));
  // The counts are written into a finished model, so no records or output have to lead to them.
  // threadUnknown is copied afterwards and so has both counts at 1.
  unlabelled.counts.unlabelled = 1;
  Model threadUnknown = unlabelled;
  threadUnknown.counts.threadUnknown = 1;
  row("counts", {countsText(modelOf(one, printed(one))),
                 countsText(modelOf(two, printed(two))),
                 countsText(modelOf(unprinted, printed(one))),
                 countsText(unlabelled), countsText(threadUnknown)});
  row("no String built", {std::string(noStringText())});
  row("the last line",
      {summaryText(modelOf(two, printed(two)), ""),
       summaryText(modelOf(two, printed(two)), endingText({false, 0}))});
  // The number is read by the flag before it: an exit status beside false, a signal number beside
  // true.
  row("endings", {endingText({false, 0}), endingText({true, SIGABRT})});
  row("other processes", {otherProcessesText(2)});
  // The number given to listText equals the count of names in the first two lists; in the last it
  // is 8 for two names, more than the list holds.
  row("listings", {lineItemText(16, "#5 copied"), listText({"#1"}, 1),
                   listText({"#1", "#2", "#3"}, 3), listText({"#1", "#2"}, 8)});
  row("chart",
      {chartKeyText(false), chartKeyText(true),
       std::string(chartUntoldKeyText()),
       std::string(chartBuiltUntoldKeyText()), neverDestroyedText("#1, #2", ""),
       neverDestroyedText("#1", endingText({true, SIGABRT})),
       programEndedText(endingText({true, SIGABRT})),
       std::string(chartWords().line), std::string(chartWords().end)});
}

void page() {
  std::cout << "== the page\n";
  // The marks, like the page words below, are walked from the viewer's own tables, so a new one
  // turns up here by itself and the expected text must gain it.
  row("marks", linesOf(kMarks, [](Mark mark) {
        return std::string(classOf(mark)) + ": " + std::string(meaningOf(mark));
      }));
  const Arrow arrows[] = {
      {Who::other, Who::self, ArrowKind::copy, false},
      {Who::other, Who::self, ArrowKind::assignment, false},
      {Who::other, Who::self, ArrowKind::concatenation, false},
      {Who::other, Who::self, ArrowKind::move, false},
      {Who::other, Who::self, ArrowKind::copy, true}};
  // These patterns keep their slots unfilled, unlike the arrows of an event. Passing arrowPattern
  // by name works as long as it has no second overload, which would leave the template nothing to
  // choose by.
  row("arrows", linesOf(arrows, arrowPattern));
  row("words", linesOf(pageWords(), [](const PageWord &word) {
        return std::string(word.name) + ": " + std::string(word.pattern);
      }));
  const PageSentences &sentences = pageSentences();
  // These fields are named one by one, so a sentence added to PageSentences stays out of the table
  // until it is added here as well.
  const std::vector<std::string> said = {
      std::string(sentences.title),        std::string(sentences.heading),
      std::string(sentences.longestLived), std::string(sentences.shortLived),
      std::string(sentences.avoidable),    std::string(sentences.drawnInView),
      std::string(sentences.click),        std::string(sentences.previous),
      std::string(sentences.next),         std::string(sentences.stepping),
      std::string(sentences.firstStep)};
  row("sentences",
      joined(said, linesOf(sentences.columns, [](std::string_view column) {
               return "column: " + std::string(column);
             })));
}

void compare() {
  std::cout << "== two runs\n";
  const ComparePageWords &words = comparePageWords();
  row("headings", {runHeading(Side::first, "a", "exit status 0"),
                   runHeading(Side::second, "b", "")});
  row("notes",
      {std::string(noCommonStatementText()), std::string(elsewhereText())});
  Comparison same;
  Comparison differs;
  // The pair is the first run's count, then the second's: four copies against two. The other
  // comparison stays as made, which stands for two runs without a difference.
  differs.counts[Member::copy_constructor] = {4, 2};
  differs.outputSame = false;
  row("differences", {differencesText(same), differencesText(differs)});
  row("the compare page",
      {std::string(words.previous), std::string(words.next),
       std::string(words.firstColumn), std::string(words.secondColumn),
       std::string(words.step)});
}

} // namespace

// Stands outside the unnamed namespace, yet finds row, linesOf and the viewer's names, because the
// using-directives in that namespace reach the rest of the file.
void messages() {
  std::cout << "== messages\n";
  const CommandLineError errors[] = {CommandLineError::unknownOption,
                                     CommandLineError::needsFileName,
                                     CommandLineError::givenTooOften,
                                     CommandLineError::savedRunNeedsBoth,
                                     CommandLineError::predictNeedsHtml,
                                     CommandLineError::predictOfOneRun,
                                     CommandLineError::compareNeedsSavedTwice,
                                     CommandLineError::programsOrSavedRuns,
                                     CommandLineError::compareNeedsTwo,
                                     CommandLineError::secondNeedsCompare,
                                     CommandLineError::programOrSavedRun,
                                     CommandLineError::noProgram};
  row("a wrong command line", linesOf(errors, [](CommandLineError error) {
        return commandLineMistakeText(commandLineErrorText(error, "--html"));
      }));
  row("no debug information", {noDebugInfoText("./prog")});
  // The second name has a space and an apostrophe, which a shell would not take as plain
  // characters, so the table shows how such a name is written.
  row("the page is written", {pageWrittenText("page.html", false),
                              pageWrittenText("my page's.html", false),
                              pageWrittenText("page.html", true)});
  // The reason is either an errno value or a text of the viewer's own; cannotWriteText takes both,
  // as cannotReadText does below.
  row("a page that cannot be written",
      {cannotWriteText("page.html", ENOSPC),
       cannotWriteText("page.html", notRegularFileText())});
  row("the page's temporary file", {spillFailureText(SpillStep::make, EACCES),
                                    spillFailureText(SpillStep::write, ENOSPC),
                                    spillFailureText(SpillStep::read, EIO)});
  const RunStep steps[] = {
      RunStep::blockSignals,      RunStep::makePipe,
      RunStep::startProcess,      RunStep::waitForOutput,
      RunStep::setSignalAction,   RunStep::makeSignalPipe,
      RunStep::catchSignals,      RunStep::readSignalAction,
      RunStep::setDescriptorFlags};
  row("running a program fails",
      linesOf(steps, [](RunStep step) { return runFailureText(step); }));
  row("no pseudo-terminal", {noTerminalText(ENOENT)});
  row("the program cannot be run",
      {programFailureText(ProgramStep::makeFolder, "./prog", ENOSPC),
       programFailureText(ProgramStep::run, "./prog", ENOENT),
       programFailureText(ProgramStep::waitFor, "./prog", ECHILD)});
  // The process number is made up and fixed: a real one would differ from run to run and the
  // comparison would fail.
  row("the program is signalled", {wentOnText("./prog", 4242, SIGTERM),
                                   stoppedText("./prog", 4242, SIGTSTP)});
  row("a file that cannot be read",
      {cannotReadText("out.txt", ENOENT),
       cannotReadText("out.txt", notRegularFileText()),
       cannotReadText(runRecordsName(), cutShortText())});
  row("no run records", {noRecordsText()});
  // Each problem, with a field it is found in.
  const std::pair<RecordProblem, const char *> problems[] = {
      {RecordProblem::tooLong, ""},
      {RecordProblem::notJson, ""},
      {RecordProblem::notAnObject, ""},
      {RecordProblem::missing, "seq"},
      {RecordProblem::notANumber, "object"},
      {RecordProblem::notAWholeNumber, "object"},
      {RecordProblem::outOfRange, "count"},
      {RecordProblem::notAString, "chars"},
      {RecordProblem::beyondLatin1, "chars"},
      {RecordProblem::notAnAddress, "address"},
      {RecordProblem::notAList, "stack"},
      {RecordProblem::notAFrame, "stack"},
      {RecordProblem::notTrueOrFalse, "unwinding"},
      {RecordProblem::noSuchMember, "member"},
      {RecordProblem::noSuchType, "type"},
      {RecordProblem::empty, "path"}};
  // The line number stays 3 while the problem and its field vary. The first three problems concern
  // the line as a whole and so come with an empty field.
  row("a records line left out", linesOf(problems, [](const auto &problem) {
        return leftOutText(3, recordProblemText(problem.first, problem.second));
      }));
  row("no statements from a module",
      {noStatementsText("/bin/prog", ENOENT), noStatementsText("/dev/zero", 0),
       debugLinkMissingText("/home/me/prog", "prog.debug"),
       dwoMissingText("/home/me/prog", 2, 5)});
}

// The order of these calls is the order of the sections in the output, so changing it changes the
// table as much as a new wording does.
int main() {
  events();
  statements();
  strings();
  runs();
  page();
  compare();
  messages();
  // Nothing is judged here: a changed sentence still ends with status 0 and shows only when the
  // output is compared.
  return 0;
}
