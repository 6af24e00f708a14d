// Two runs side by side, in-process, on hand-built runs: which lines of two
// source files match, and how the events of two runs are aligned and shown
// in the terminal.
#include "HandBuiltRuns.h"
#include "compare/Comparison.h"
#include "compare/EventLog.h"
#include "views/CompareView.h"
#include "views/Wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace viewer;
using namespace viewer::handbuilt;

TEST(ViewerCompare, MatchesTheLinesOfTwoVersionsOfAFile) {
  // Each row pairs two texts with the matching expected from matchLines. A gap with one line on
  // each side counts as that line changed, so "b" pairs with "B". A gap of two lines against one,
  // or of two against three, is left unmatched.
  struct Case {
    const char *what;
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<unsigned> expected;
  };
  const Case cases[] = {
      {"the same lines", {"a", "b", "c"}, {"a", "b", "c"}, {1, 2, 3}},
      {"a line inserted", {"a", "b", "c"}, {"a", "x", "b", "c"}, {1, 3, 4}},
      {"a line deleted", {"a", "b", "c"}, {"a", "c"}, {1, 0, 2}},
      {"a line changed in place", {"a", "b", "c"}, {"a", "B", "c"}, {1, 2, 3}},
      {"two lines changed into one",
       {"a", "b", "b2", "c"},
       {"a", "B", "c"},
       {1, 0, 0, 3}},
      {"nothing in common", {"a", "b"}, {"x", "y", "z"}, {0, 0}},
  };
  for (const Case &test : cases) {
    EXPECT_EQ(matchLines(test.first, test.second), test.expected) << test.what;
  }
}

/// One line of a hand-built run: a traced call at a statement, or a line
/// of the program's own output.
struct Step {
  // Set for a traced call and empty for the program's output; runOf chooses between the two by
  // this field alone.
  std::optional<Record> record;
  // May be empty although there is a record: the tests of runs without statements build such steps
  // by hand.
  std::optional<Statement> statement;
  // Read only where there is no record, and held without its line break, which runOf adds.
  std::string output;
};

Step traced(Record record, const std::string &file, unsigned line) {
  Statement statement;
  // Path and shown name are the same here. A test that needs them to differ changes the
  // statement's file afterwards.
  statement.path = statement.file = file;
  statement.line = line;
  return {std::move(record), statement, {}};
}

Step says(const std::string &text) {
  return {std::nullopt, std::nullopt, text};
}

// Turns the steps into the three inputs of modelOf. Records and statements grow together, so entry
// i of one belongs to entry i of the other; a step of output adds to neither. The order of the
// steps is the order of the lines in the output.
Model runOf(const std::vector<Step> &steps) {
  std::vector<Record> records;
  std::vector<std::optional<Statement>> statements;
  std::string output;
  for (const Step &step : steps) {
    if (step.record) {
      records.push_back(*step.record);
      statements.push_back(step.statement);
      // The traced call leaves its own line in the output, between the program's lines around it,
      // so the model can place the call among them.
      output += std::string(formatOf(step.record->member).traceLine);
    } else {
      // Each step ends its own line: one step "ab" gives a single line, while the steps "a" and
      // "b" give two, which a comparison of outputs has to tell apart.
      output += step.output + "\n";
    }
  }
  return modelOf(records, output, statements);
}

/// The source files' lines, as \p files holds them.
SourceLines
linesOf(const std::map<std::string, std::vector<std::string>> &files) {
  // The returned function refers to the map and does not copy it, so the map must outlive it. The
  // callers keep the function in a local variable and use it only while their own parameter is
  // alive.
  return [&files](const std::string &file,
                  unsigned line) -> std::optional<std::string> {
    const auto found = files.find(file);
    if (found == files.end() || line == 0 || line > found->second.size()) {
      return std::nullopt;
    }
    return found->second[line - 1];
  };
}

/// The rows of a model that kept them (Keep::chartRows).
class ModelRows : public RowEvents {
public:
  explicit ModelRows(const Model &kept) : model(kept) {}
  // The index is that of the model's events, the same numbering that the rows of a comparison use.
  // It is not checked, and the reference lasts as long as the model does.
  const Event &operator[](std::size_t i) override { return model.events[i]; }

private:
  const Model &model;
};

/// A model's chart rows as the comparison takes them.
struct Compared {
  // Adds the events in their order, so row i of the rows and event i of the model are the same
  // event. Only a reference to the model is kept, so the model must outlive this object.
  explicit Compared(const Model &run) : model(run), events(run) {
    for (const Event &event : model.events) {
      rows.add(event);
    }
  }
  // Lets a and b be passed straight to compareRuns and printComparison. The functions below keep
  // both as local variables, so the rows and events are alive for the whole of those calls.
  operator ComparedRun() { return {model, rows, events}; }

  const Model &model;
  RunRows rows;
  ModelRows events;
};

/// The comparison of \p first and \p second.
Comparison compared(const Model &first, const Model &second,
                    const SourceLines &lines) {
  Compared a(first);
  Compared b(second);
  // The result is used after a and b are gone: its readers take the row numbers it holds and look
  // them up in the events of the two models, which they still have.
  return compareRuns(a, b, lines);
}

/// The comparison of \p first and \p second as the terminal shows it,
/// without the two headings; \p files holds the lines of the source files.
std::string
shown(const Model &first, const Model &second,
      const std::map<std::string, std::vector<std::string>> &files) {
  const SourceLines lines = linesOf(files);
  std::ostringstream out;
  const RunTitle titles[2] = {{"a", ""}, {"b", ""}};
  Compared a(first);
  Compared b(second);
  // The same a and b serve the comparison and the printing, so the row numbers in the comparison
  // fit the events that are printed.
  printComparison(out, a, b, compareRuns(a, b, lines), titles, true);
  const std::string text = out.str();
  // Searching backwards from position 0 can match only at the very start, so the headings have to
  // be the first two lines of the text.
  EXPECT_EQ(text.rfind("--- a\n+++ b\n", 0), 0U) << text;
  return text.substr(std::string("--- a\n+++ b\n").size());
}

// The construction of String #1 from "s". Many of the runs below begin with it, which gives both
// sides an event to align on.
const Record kBuilt = call(Member::constructor, 1, "s");

/// The comparison of \p first and \p second as structure, a line for each
/// block and each row, marked by its side ("-" the first run's alone, "+"
/// the second's, " " both): a block names its statements' places, a row its
/// event's member (as the records name it) and Strings, or the program's
/// output; "elsewhere" marks a destruction the other run makes at another
/// statement. Then the counts that differ, and whether the output does.
std::string
structureOf(const Model &first, const Model &second,
            const std::map<std::string, std::vector<std::string>> &files) {
  const SourceLines lines = linesOf(files);
  const Comparison comparison = compared(first, second, lines);
  const auto mark = [](Side side) {
    return side == Side::first ? "- " : side == Side::second ? "+ " : "  ";
  };
  std::ostringstream out;
  out << (comparison.shareNoStatement ? "no common statement\n" : "");
  for (const CompareBlock &block : comparison.blocks) {
    // A block of output has no heading of its own; its rows follow directly on those of the block
    // before.
    if (!block.output) {
      std::string places;
      for (const auto &[run, index] :
           {std::make_pair(&first, block.firstStatement),
            std::make_pair(&second, block.secondStatement)}) {
        if (index != kNone &&
            (places.empty() || run->statements[index].place() != places)) {
          places +=
              (places.empty() ? "" : " / ") + run->statements[index].place();
        }
      }
      out << mark(block.side) << (places.empty() ? "no statement" : places)
          << '\n';
    }
    for (const CompareRow &row : block.rows) {
      // A row common to both runs is printed from the first run's event and so bears the first
      // run's String numbers. In the first case below, the destruction at f.cpp:9 appears as #2,
      // though the second run calls that String #1. The second run's events are read only when the
      // row has no first index.
      const Event &event = row.first != kNone ? first.events[row.first]
                                              : second.events[row.second];
      out << mark(row.side) << "  ";
      // A line of output has no member and no Strings, so the rest of the loop is skipped for it.
      if (!event.isTrace()) {
        out << "| " << event.text << '\n';
        continue;
      }
      out << nameOf(event.member) << " #" << event.self;
      // Zero means that no other String takes part in the call, so nothing is printed for it.
      out << (event.other == 0 ? "" : " #" + std::to_string(event.other));
      out << (row.elsewhere ? " elsewhere" : "") << '\n';
    }
  }
  for (const auto &[member, counts] : comparison.counts) {
    // Entry 0 counts for the first run and entry 1 for the second. A copy made by the first run
    // alone gives "copy_constructor 1 0"; members with equal counts are left out, so two equal
    // runs list none.
    if (counts[0] != counts[1]) {
      out << nameOf(member) << " " << counts[0] << " " << counts[1] << '\n';
    }
  }
  out << (comparison.outputSame ? "output same" : "output differs") << '\n';
  return out.str();
}

TEST(ViewerCompare, AlignsTwoRunsStatementByStatement) {
  struct Case {
    const char *what;
    Model first;
    Model second;
    std::map<std::string, std::vector<std::string>> files;
    const char *expected;
  };
  const Case cases[] = {
      {"one file under two builds: a copy and a destruction only in the first",
       runOf({traced(kBuilt, "f.cpp", 3),
              traced(call(Member::copy_constructor, 2, "s", 1), "f.cpp", 4),
              traced(call(Member::destructor, 1, "s"), "f.cpp", 5), says("s"),
              traced(call(Member::destructor, 2, "s"), "f.cpp", 9)}),
       runOf({traced(kBuilt, "f.cpp", 3), says("s"),
              traced(call(Member::destructor, 1, "s"), "f.cpp", 9)}),
       {},
       "  f.cpp:3\n"
       "    constructor #1\n"
       "- f.cpp:4\n"
       "-   copy_constructor #2 #1\n"
       "- f.cpp:5\n"
       "-   destructor #1\n"
       "    | s\n"
       "  f.cpp:9\n"
       "    destructor #2\n"
       "copy_constructor 1 0\n"
       "destructor 2 1\n"
       "output same\n"},
      {"two versions of a file, a line inserted and one deleted",
       runOf(
           {traced(kBuilt, "before.cpp", 2),
            traced(call(Member::copy_constructor, 2, "s", 1), "before.cpp", 3),
            traced(call(Member::destructor, 2, "s"), "before.cpp", 4),
            traced(call(Member::destructor, 1, "s"), "before.cpp", 4)}),
       runOf({traced(kBuilt, "after.cpp", 3),
              traced(call(Member::destructor, 1, "s"), "after.cpp", 4)}),
       {{"before.cpp",
         {"int main() {", "String s(\"s\");", "String t(s);", "}"}},
        {"after.cpp", {"int main() {", "// s alone", "String s(\"s\");", "}"}}},
       "  before.cpp:2 / after.cpp:3\n"
       "    constructor #1\n"
       "- before.cpp:3\n"
       "-   copy_constructor #2 #1\n"
       "  before.cpp:4 / after.cpp:4\n"
       "-   destructor #2\n"
       "    destructor #1\n"
       "copy_constructor 1 0\n"
       "destructor 2 1\n"
       "output same\n"},
      {"two programs that share no statement",
       runOf({traced(kBuilt, "p.cpp", 1), says("p"),
              traced(call(Member::destructor, 1, "s"), "p.cpp", 2)}),
       runOf({traced(call(Member::default_constructor, 1, ""), "q.cpp", 1),
              says("p")}),
       {{"p.cpp", {"String s(\"s\");", "}"}}, {"q.cpp", {"String q;"}}},
       "no common statement\n"
       "- p.cpp:1\n"
       "-   constructor #1\n"
       "-   | p\n"
       "- p.cpp:2\n"
       "-   destructor #1\n"
       "+ q.cpp:1\n"
       "+   default_constructor #1\n"
       "+   | p\n"
       "constructor 1 0\n"
       "default_constructor 0 1\n"
       "destructor 1 0\n"
       "output same\n"},
      {"a run that crashed: the rest is the first run's alone",
       runOf({traced(kBuilt, "m.cpp", 2),
              traced(call(Member::constructor, 2, "t"), "m.cpp", 3), says("x"),
              traced(call(Member::destructor, 2, "t"), "m.cpp", 4),
              traced(call(Member::destructor, 1, "s"), "m.cpp", 4)}),
       runOf({traced(kBuilt, "m.cpp", 2),
              traced(call(Member::constructor, 2, "t"), "m.cpp", 3)}),
       {},
       "  m.cpp:2\n"
       "    constructor #1\n"
       "  m.cpp:3\n"
       "    constructor #2\n"
       "-   | x\n"
       "- m.cpp:4\n"
       "-   destructor #2\n"
       "-   destructor #1\n"
       "destructor 2 0\n"
       "output differs\n"},
      {"a String destroyed at another statement",
       runOf({traced(kBuilt, "m.cpp", 2),
              traced(call(Member::destructor, 1, "s"), "m.cpp", 3), says("x")}),
       runOf({traced(kBuilt, "m.cpp", 2), says("x"),
              traced(call(Member::destructor, 1, "s"), "m.cpp", 4)}),
       {},
       "  m.cpp:2\n"
       "    constructor #1\n"
       "- m.cpp:3\n"
       "-   destructor #1 elsewhere\n"
       "    | x\n"
       "+ m.cpp:4\n"
       "+   destructor #1 elsewhere\n"
       "output same\n"},
      {"the same run twice",
       runOf({traced(kBuilt, "m.cpp", 2), says("x"),
              traced(call(Member::destructor, 1, "s"), "m.cpp", 3)}),
       runOf({traced(kBuilt, "m.cpp", 2), says("x"),
              traced(call(Member::destructor, 1, "s"), "m.cpp", 3)}),
       {},
       "  m.cpp:2\n"
       "    constructor #1\n"
       "    | x\n"
       "  m.cpp:3\n"
       "    destructor #1\n"
       "output same\n"},
  };
  for (const Case &test : cases) {
    EXPECT_EQ(structureOf(test.first, test.second, test.files), test.expected)
        << test.what;
  }
}

// A row of both runs names each String by its number in each, where they
// differ; a statement that moved in the second version of a file is named
// there by its line alone.
TEST(ViewerCompare, NamesStringsByBothNumbersAndAMovedStatementByItsLine) {
  const Model first =
      runOf({traced(kBuilt, "before.cpp", 2),
             traced(call(Member::constructor, 2, "t"), "before.cpp", 3)});
  const Model second =
      runOf({traced(call(Member::constructor, 1, "t"), "after.cpp", 2)});
  const std::string text = shown(
      first, second,
      {{"before.cpp", {"int main() {", "String s(\"s\");", "String t(\"t\");"}},
       {"after.cpp", {"int main() {", "String t(\"t\");"}}});
  // The second place is shortened to its line although the two files have different names.
  EXPECT_NE(text.find("  before.cpp:3 → :2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("#2/#1 \"t\""), std::string::npos) << text;
  // String #1 of the first run has no partner in the second, so its number must stand alone,
  // without a slash.
  EXPECT_EQ(text.find("#1/#"), std::string::npos) << text;
}

/// The comparison of \p first and \p second, with \p files the lines of
/// the source files.
Comparison comparisonOf(
    const Model &first, const Model &second,
    const std::map<std::string, std::vector<std::string>> &files = {}) {
  // Answers for a file and a line by the same rules as linesOf. With the default, empty map it
  // finds no line at all.
  return compared(first, second,
                  [&](const std::string &file,
                      unsigned line) -> std::optional<std::string> {
                    const auto found = files.find(file);
                    if (found == files.end() || line == 0 ||
                        line > found->second.size()) {
                      return std::nullopt;
                    }
                    return found->second[line - 1];
                  });
}

/// How many of \p comparison's rows are common to both runs.
std::size_t commonRows(const Comparison &comparison) {
  std::size_t common = 0;
  for (const CompareBlock &block : comparison.blocks) {
    // Counts single rows, not blocks, because a block common to both runs can still hold rows of
    // one run alone.
    common += static_cast<std::size_t>(std::count_if(
        block.rows.begin(), block.rows.end(),
        [](const CompareRow &row) { return row.side == Side::both; }));
  }
  return common;
}

TEST(ViewerCompare, MatchesOnlyWhatIsTheSame) {
  // All three files of one case below hold this text, so the text cannot tell a.cpp from b.cpp. As
  // c.cpp may pair with only one of them, just one of the two calls is common.
  const std::vector<std::string> twoLines = {"String s(\"s\");", "}"};
  const struct {
    const char *what;
    Model first;
    Model second;
    std::map<std::string, std::vector<std::string>> files;
    // The number of rows expected on both sides. In the third case the two constructions match,
    // and the assignment does not, because its source is #1 in one run and #2 in the other: 2. In
    // the last case only the construction of #1 matches: 1.
    std::size_t common;
  } cases[] = {
      {"other characters",
       runOf({traced(call(Member::constructor, 1, "a"), "f.cpp", 1)}),
       runOf({traced(call(Member::constructor, 1, "b"), "f.cpp", 1)}),
       {},
       0},
      {"Strings not seen built: one assigned from itself, one from another",
       runOf({traced(call(Member::assignment, 1, "a", 1), "f.cpp", 1)}),
       runOf({traced(call(Member::assignment, 1, "a", 2), "f.cpp", 1)}),
       {},
       0},
      {"a String assigned from itself and from another",
       runOf({traced(call(Member::constructor, 1, "a"), "f.cpp", 1),
              traced(call(Member::constructor, 2, "a"), "f.cpp", 2),
              traced(call(Member::assignment, 1, "a", 1), "f.cpp", 3)}),
       runOf({traced(call(Member::constructor, 1, "a"), "f.cpp", 1),
              traced(call(Member::constructor, 2, "a"), "f.cpp", 2),
              traced(call(Member::assignment, 1, "a", 2), "f.cpp", 3)}),
       {},
       2},
      {"two files alike, and one file of the second run like both: it is "
       "paired with one alone",
       runOf({traced(call(Member::constructor, 1, "s"), "a.cpp", 1),
              traced(call(Member::destructor, 1, "s"), "b.cpp", 2)}),
       runOf({traced(call(Member::constructor, 1, "s"), "c.cpp", 1),
              traced(call(Member::destructor, 1, "s"), "c.cpp", 2)}),
       {{"a.cpp", twoLines}, {"b.cpp", twoLines}, {"c.cpp", twoLines}},
       1},
      {"in one statement, #1 built in both, #2 in the first alone: a "
       "destruction of #2 is not one of #1",
       runOf({traced(call(Member::constructor, 1, "x"), "f.cpp", 1),
              traced(call(Member::constructor, 2, "x"), "f.cpp", 1),
              traced(call(Member::destructor, 2, "x"), "f.cpp", 1)}),
       runOf({traced(call(Member::constructor, 1, "x"), "f.cpp", 1),
              traced(call(Member::destructor, 1, "x"), "f.cpp", 1)}),
       {},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(commonRows(comparisonOf(c.first, c.second, c.files)), c.common);
  }

  // Output the same but for its line breaks is not the same output.
  EXPECT_FALSE(comparisonOf(runOf({says("ab")}), runOf({says("a"), says("b")}))
                   .outputSame);
}

TEST(ViewerCompare, NamesTheSecondPlaceOfAStatementByWhatChanged) {
  // Files of one name in two folders; the statement moved from line 3 to 5.
  const auto at = [](const std::string &path, unsigned line) {
    Step step = traced(kBuilt, path, line);
    // Cuts the shown name out of the path: "/a/f.cpp" becomes "f.cpp". The path stays whole, and
    // the map of lines below has the whole paths as its keys.
    step.statement->file = path.substr(path.rfind('/') + 1);
    return step;
  };
  const std::map<std::string, std::vector<std::string>> files = {
      {"/a/f.cpp", {"x", "y", "String s(\"s\");"}},
      {"/b/f.cpp", {"x", "y", "z", "w", "String s(\"s\");"}}};
  const std::string view =
      shown(runOf({at("/a/f.cpp", 3)}), runOf({at("/b/f.cpp", 5)}), files);
  // Both statements show the same file name, so the folders do not appear and only the line is
  // named again. The heading must open the text.
  EXPECT_EQ(view.rfind("    f.cpp:3 → :5\n", 0), 0U) << view;
}

TEST(ViewerCompare, CountsFoldedSubscriptsOnce) {
  // The copy's read of its source is folded into the copy's row.
  const Model run =
      runOf({traced(call(Member::constructor, 1, "s"), "f.cpp", 1),
             traced(call(Member::copy_constructor, 2, "s", 1), "f.cpp", 2),
             traced(call(Member::const_subscript, 1, "s"), "f.cpp", 2)});
  // Three records but two events: the read has no row of its own. The check stops the test here if
  // that fails, since the next line reads the second event.
  ASSERT_EQ(run.events.size(), 2U);
  ASSERT_EQ(run.events[1].constSubscripts, 1U);
  const Comparison comparison = comparisonOf(run, run);
  // The count has to come from the number folded into the copy's row, as no row has this member.
  // The run is compared with itself, so both entries are 1.
  EXPECT_EQ(comparison.counts.at(Member::const_subscript),
            (std::array<std::size_t, 2>{1, 1}));
  EXPECT_EQ(comparison.counts.at(Member::copy_constructor),
            (std::array<std::size_t, 2>{1, 1}));
}

TEST(ViewerCompare, CountsStringsBuiltAtLinesNotToldApartAsBuilt) {
  // The same run, its two constructors on one thread, then on two, where
  // neither line is told apart.
  const auto onThread = [](unsigned long long thread, Record record) {
    record.thread = thread;
    return record;
  };
  const Record built[] = {call(Member::constructor, 1, "a"),
                          call(Member::constructor, 2, "b")};
  const Record destroyed[] = {call(Member::destructor, 2, "b"),
                              call(Member::destructor, 1, "a")};
  const Model oneThread = runOf({{built[0], std::nullopt, {}},
                                 {built[1], std::nullopt, {}},
                                 {destroyed[0], std::nullopt, {}},
                                 {destroyed[1], std::nullopt, {}}});
  const Model twoThreads =
      runOf({{onThread(7, built[0]), std::nullopt, {}},
             {onThread(9, built[1]), std::nullopt, {}},
             {onThread(7, destroyed[0]), std::nullopt, {}},
             {onThread(7, destroyed[1]), std::nullopt, {}}});
  // Makes sure that the run really has the two lines in doubt; without them the counts below would
  // prove nothing.
  ASSERT_EQ(twoThreads.counts.unlabelled, 2U);
  ASSERT_EQ(twoThreads.strings.size(), 2U);
  const Comparison comparison = comparisonOf(oneThread, twoThreads);
  // The lines that were not told apart still count as constructions, since both Strings are known:
  // 2 against 2.
  EXPECT_EQ(comparison.counts.at(Member::constructor),
            (std::array<std::size_t, 2>{2, 2}));
  // Equal counts must leave the member out of the text of differences altogether.
  EXPECT_EQ(differencesText(comparison).find("constructor"), std::string::npos);
}

TEST(ViewerCompare, AlignsRunsWithoutStatementsByTheirEventsAlone) {
  const Model first =
      runOf({{kBuilt, std::nullopt, {}},
             {call(Member::copy_constructor, 2, "s", 1), std::nullopt, {}},
             says("x")});
  const Model second = runOf({{kBuilt, std::nullopt, {}}, says("y")});
  // With no statements to pair, the events fall under a single heading. The construction is
  // common, the copy is the first run's alone, and "x" and "y" stay as two rows because their
  // texts differ.
  EXPECT_EQ(structureOf(first, second, {}), "  no statement\n"
                                            "    constructor #1\n"
                                            "-   copy_constructor #2 #1\n"
                                            "-   | x\n"
                                            "+   | y\n"
                                            "copy_constructor 1 0\n"
                                            "output differs\n");
}

TEST(ViewerCompare, BreaksTheLastLineAtACommaToKeepItWithin80Columns) {
  const std::vector<Member> members = {
      Member::constructor,        Member::default_constructor,
      Member::length_constructor, Member::copy_constructor,
      Member::destructor,         Member::assignment};
  // Sized in advance, because the transform below writes over existing elements and does not add
  // any.
  std::vector<Step> many(members.size());
  std::transform(members.begin(), members.end(), many.begin(),
                 [](Member member) {
                   return traced(call(member, 1, "s", 1), "m.cpp", 2);
                 });
  // The second run is empty, so each of the six members counts 1 against 0 and has to be listed.
  const std::string text = shown(runOf(many), runOf({}), {});
  // Finds the last line that starts with two dashes and steps over the line break before it. The
  // continuation line starts with spaces, so it is not taken for the start.
  const std::string last = text.substr(text.rfind("\n--") + 1);
  EXPECT_EQ(last, "-- constructor: 1 → 0, default constructor: 1 → 0, length "
                  "constructor: 1 → 0,\n"
                  "   copy constructor: 1 → 0, destructor: 1 → 0, operator=: "
                  "1 → 0; output the same\n");
}

/// Row \p i of a run of rows that sets every field, each to what only that
/// row has, and texts of every length, one of them longer than what the
/// log reads at once (a mebibyte).
Event loggedRow(std::size_t i) {
  Event row;
  row.kind = i % 2 == 0 ? Event::Kind::trace : Event::Kind::output;
  row.member = static_cast<Member>(i % 8);
  row.type = i % 37 == 0 ? Type::movableString : Type::string;
  // The flags from here on repeat with different prime periods, so a flag stored in the place of
  // another shows up on some row.
  row.cutBefore = i % 3 == 0;
  row.cutAfter = i % 5 == 0;
  row.printed = i % 7 != 0;
  row.processUnknown = i % 11 == 0;
  row.threadUnknown = i % 13 == 0;
  row.printedUnknown = i % 17 == 0;
  row.avoidable = i % 19 == 0;
  // Set on rows 1, 5, 9 and so on, and left as it was on the others, so both states go through the
  // log.
  if (i % 4 == 1) {
    row.offset = static_cast<std::uint16_t>(i);
  }
  row.unwinding = i % 23 == 0;
  row.fromTemporary = i % 29 == 0;
  row.movedConst = i % 41 == 0;
  row.subscripts = static_cast<std::uint32_t>(i * 2);
  row.constSubscripts = static_cast<std::uint32_t>(i * 3);
  row.byOwnCode = i % 31 == 0;
  row.line = i + 1;
  // Row 7 has 3 << 20, or 3145728, characters. The others run from 0 to 1499, so row 0 also tries
  // the empty text.
  row.text = std::string(i == 7 ? (3U << 20U) : i % 1500,
                         static_cast<char>('a' + i % 26));
  row.pid = 1000 + i;
  row.thread = i % 4;
  // Every ninth row has the mark for no record among ordinary numbers, and both must come back
  // unchanged.
  row.record = i % 9 == 0 ? kNone : i * 5;
  row.seq = i * 6;
  row.self = i * 7;
  row.other = i * 8;
  // The three texts differ in letter and the numbers beside them by one, so two of them exchanged
  // would be noticed.
  row.before = {std::string(i % 40, 'b'), i};
  row.after = {std::string(i % 33, 'c'), i + 1};
  row.otherChars = {std::string(i % 20, 'd'), i + 2};
  row.statement = i % 10 == 0 ? kNone : i * 9;
  return row;
}

/// Every field of \p event, to compare two events whole.
auto fieldsOf(const Event &event) {
  // A field added to Event has to be added here and in loggedRow too, or the test will not see the
  // log lose it.
  return std::make_tuple(
      event.kind, event.member, event.type, event.cutBefore, event.cutAfter,
      event.printed, event.processUnknown, event.threadUnknown,
      event.printedUnknown, event.avoidable, event.offset, event.unwinding,
      event.fromTemporary, event.movedConst, event.subscripts,
      event.constSubscripts, event.byOwnCode, event.line, event.text, event.pid,
      event.thread, event.record, event.seq, event.self, event.other,
      event.before, event.after, event.otherChars, event.statement);
}

TEST(ViewerCompare, KeepsEachRunsRowsWholeInItsTemporaryFile) {
  // The texts alone come to about 6.6 million characters: some 3.5 million from the ordinary rows
  // and 3 mebibytes from row 7.
  constexpr std::size_t kRows = 5000; // several mebibytes
  EventLog log;
  for (std::size_t i = 0; i < kRows; ++i) {
    log.append(loggedRow(i));
  }
  // In order, back from the last, as the common end of two blocks is
  // found, and far apart, each row asked for twice over.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < kRows; ++i) {
    order.insert(order.end(), {i, i});
  }
  // Tests the index before lowering it, so the unsigned loop visits 4999 down to 0 and stops
  // without wrapping round.
  for (std::size_t i = kRows; i-- > 0;) {
    order.push_back(i);
  }
  // Jumps between the two ends: 4999 and 0, then 4500 and 499, and so on up to 9 and 4990.
  for (std::size_t i = 0; i < kRows; i += 499) {
    order.insert(order.end(), {kRows - 1 - i, i});
  }
  for (const std::size_t i : order) {
    // Stops at the first row that differs and names only its number, so a failure does not print
    // the long texts.
    ASSERT_TRUE(fieldsOf(log[i]) == fieldsOf(loggedRow(i))) << "row " << i;
  }
  // One past the last row must throw and not return some other row.
  EXPECT_THROW(log[kRows], std::out_of_range);
}

} // namespace
