// The run as data for the page's script, in the element
// <script type="application/json" id="run">. This comment is the format's
// one description; the script reads it and only places and steps what it
// says: every sentence and what every mark means are decided by the
// narration (narration/Narration.h) in the viewer's words (Wording.h), and
// never in the script.
//
//   {"first": the first line's number,
//    "rowsAtOnce": the most chart rows drawn at once; a longer chart is
//                  drawn as it scrolls, the rows in view at a time,
//    "widest": the widest row text, in terminal columns,
//    "openEnded": whether some String was never destroyed (the chart then
//                 ends with a row for them),
//    "fields": {"line": [name...], "statement": [name...], "string":
//               [name...]}, the names of the fields of a line, a
//               statement and a String below, in their order: the script
//               finds each field by its name,
//    "words": {name: pattern}, the page's sentences (Wording's pageWords),
//    "kinds": [kind...], what each kind of line says and draws:
//       {"row": the chart row's pattern, or null for a line folded into
//               the row before it (a subscript),
//        "step": the step panel's pattern, "title": the markers' title,
//        "marks": [[who, class]...], the marks on lifelines, where who is
//                 "self", "other" or "next" (the String the next row
//                 builds) and class a marker's class ("built", ...),
//        "arrows": [[from, to, class, title pattern]...],
//        "notes": [[class, pattern]...], the line's own notes (a
//                 destructor run as an exception unwinds),
//        "alive": 1 where the line leaves its String alive with the
//                 characters it shows, -1 where it destroys it, 0 else,
//        "label": the row text's classes, "band": whether the row has the
//                 grey band of the program's own output},
//    "statements": [[where: its place with "member of" (or after main),
//                    place, source: its text, id: of its line in the
//                    source panel, path: through the program's own
//                    functions that led to it, or "" where it is in the
//                    outermost of them, notes: [[class, text]...] the notes
//                    of every line it caused (the library's work)]...],
//    "lines": [line...], each line of the run as numbers: [kind, self,
//             chars, statement + 1, other, otherChars, offset,
//             subscripts, constSubscripts, pid, thread], zeros at the end
//             left out; chars are indices into "texts" (a line of
//             output's text is its chars), pid is 0 for the first
//             process, thread 0 for a line whose kind names no thread
//             (shownThread()),
//    "gaps": [[index, number]...], lines whose number is not one more than
//            the line's before,
//    "stringKinds": [kind...], what each kind of String says:
//       {"lifeline": its lifeline's title pattern, "life": its characters'
//        pattern, "notes": its notes in the table, "classes": its
//        lifeline's classes, "never": the title of the mark of a String
//        never destroyed, or "", "untold": the title of the mark at the
//        end of a String destroyed at a line not told apart (its
//        destructor's line among those left unlabelled up to its last
//        row), or "", "builtUntold": the title of the mark at the start
//        of a String built at a line not told apart (its constructor's
//        line among those left unlabelled up to its first row), or ""},
//    "strings": [string...], each String in the order of its number:
//             [number less the one before's, column, built: its first row
//             less the one before's, span: the rows it lived, kind,
//             first characters, last characters], zeros at the end left
//             out; its first and last lines are those of its rows,
//    "texts": [text...]}
//
// Patterns are filled as Wording.h says, with these values: {self},
// {other}, {offset}, {subscripts}, {constSubscripts}, {pid}, {thread} the
// line's numbers; {chars}, {otherChars} its texts; {line} its number; {place}
// its statement's where; {next} the String the next chart row builds; for a
// String, {n}, {first}, {last}, {place} (of its constructor's statement),
// {from}, {to} (its first and last line's numbers) and {span}.
#ifndef TRACED_STRING_VIEWER_PAGEDATA_H
#define TRACED_STRING_VIEWER_PAGEDATA_H

#include "model/Analyses.h"
#include "model/Model.h"
#include "views/SpillFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace viewer {

/// The most chart rows the page draws at once: 4000, or the number
/// TRACED_STRING_VIEW_PAGE_ROWS gives.
std::size_t rowsDrawnAtOnce();

/// How many items a sentence of the page's summary names at most.
constexpr std::size_t kListed = 6;

/// The page's data, gathered as the run's events come, one at a time: the
/// facts that need more than one event (folded subscripts, the Strings'
/// lives and columns, the copies a move could have avoided) are the
/// model's analyses' (RunAnalysis), told as they are found. Each
/// line and each String is kept in a temporary file as soon as it comes,
/// and changed there when a later event tells more, so that the memory
/// used does not grow with the length of the run: only the Strings alive,
/// the copies not yet judged, and the distinct texts are held.
class PageDataWriter {
public:
  /// What the page's summary says, once the run has ended.
  struct Summary {
    std::size_t chartRows = 0; ///< with one for the Strings never destroyed
    /// The first String of those that lived longest, or 0 for none.
    unsigned long long longestLived = 0;
    /// The short-lived Strings: the first kListed, and how many.
    std::vector<unsigned long long> shortLived;
    std::size_t shortLivedCount = 0;
    /// The copies a move could have avoided: "line N: " and their chart
    /// text, for the first kListed, and how many.
    std::vector<std::string> avoidable;
    std::size_t avoidableCount = 0;
  };

  PageDataWriter();
  ~PageDataWriter() = default;
  // The analysis tells this writer what it finds: it stays where it is.
  PageDataWriter(const PageDataWriter &) = delete;
  PageDataWriter &operator=(const PageDataWriter &) = delete;
  PageDataWriter(PageDataWriter &&) = delete;
  PageDataWriter &operator=(PageDataWriter &&) = delete;

  /// Adds the run's next event, as the model's builder makes it.
  void add(const Model &model, const Event &event);
  /// The run has ended: the Strings still alive were never destroyed.
  void finish(const Model &model);
  /// The summary, once finished.
  const Summary &summary() const { return told; }
  /// Writes the data element, once finished; \p sourceId names the line
  /// of a statement in the source panel.
  void write(std::ostream &out, const Model &model,
             const std::function<std::string(const Statement &)> &sourceId);

private:
  /// Distinct values, each given the index of its first appearance.
  template <typename Value> class Table {
  public:
    std::size_t indexOf(Value value) {
      const auto [found, added] = indices.emplace(std::move(value), 0);
      if (added) {
        found->second = order.size();
        order.push_back(&found->first);
      }
      return found->second;
    }
    const std::vector<const Value *> &values() const { return order; }

  private:
    std::unordered_map<Value, std::size_t> indices;
    std::vector<const Value *> order;
  };

  /// A line, as kept until the page is written.
  struct LineEntry {
    std::uint64_t line = 0;
    std::uint64_t pid = 0;
    std::uint64_t self = 0;
    std::uint64_t other = 0;
    std::uint64_t statement = kNone;
    std::uint64_t row = kNone; ///< kNone: folded into the row before it
    std::uint64_t chars = 0;   ///< index into texts
    std::uint64_t otherChars = 0;
    std::uint32_t subscripts = 0;
    std::uint32_t constSubscripts = 0;
    std::uint32_t thread = 0; ///< as Event::thread
    std::uint16_t offset = 0;
    std::uint16_t flags = 0;
    Member member = Member::constructor;
  };
  /// A String, as kept until the page is written.
  struct StringEntry {
    std::uint64_t number = 0;
    std::uint64_t column = 0;
    std::uint64_t chartBuilt = 0;
    std::uint64_t chartEnded = 0;
    std::uint64_t built = 0;
    std::uint64_t ended = 0;
    std::uint32_t first = 0; ///< index into charsSeen
    std::uint32_t last = 0;
    bool destroyed = false;
    bool untold = false;      ///< destroyed at a line not told apart
    bool builtUntold = false; ///< built at a line not told apart
    bool placed = false;      ///< its constructor has a statement
  };
  LineEntry lineOf(const Event &event, std::size_t row);
  static Event eventOf(const LineEntry &line);
  /// What the kind of \p line depends on, as one number.
  static std::uint64_t kindKey(const Model &model, const LineEntry &line);
  void endRow(const Model &model, const Event *next);
  void stringBuilt(const StringLife &life, const Event &event);
  void keep(const StringLife &life);
  void markAvoidable(std::size_t index, const Event &event);
  std::uint32_t charsIndex(const Chars &chars);
  StringLife lifeOf(const StringEntry &string) const;
  template <typename Each> void forEachString(Each each);
  std::string kindOf(const Model &model, const Event &event, std::size_t row,
                     bool nextBuildsWorking) const;
  std::string stringKindOf(const StringLife &life, bool placed) const;
  void writeStatements(
      std::ostream &out, const Model &model,
      const std::function<std::string(const Statement &)> &sourceId);
  void writeLines(std::ostream &out, const Model &model,
                  Table<std::string> &kinds);
  void writeStrings(std::ostream &out, Table<std::string> &stringKinds);
  /// Writes \p table's values, one a line: as JSON strings where \p quoted,
  /// else as they are (JSON already).
  static void writeAll(std::ostream &out, const Table<std::string> &table,
                       bool quoted);
  std::size_t textIndex(std::string text);

  SpillFile<LineEntry> lines;
  SpillFile<StringEntry> strings;
  /// The rows, the Strings' lives and the copies a move could have
  /// avoided, as the model's analyses find them.
  RunAnalysis analysis;
  const Model *shownModel = nullptr; ///< the model of the event being added
  /// The entry of each String alive, by number, and whether its
  /// constructor has a statement.
  std::unordered_map<unsigned long long, std::pair<std::size_t, bool>> entries;
  std::size_t firstLine = 1; ///< the first line's number
  std::size_t lastLine = 0;  ///< the last line's number
  std::vector<std::pair<std::size_t, std::size_t>> gaps;
  std::size_t widest = 0; ///< the widest row text, in columns
  /// Whether the Strings were built in the order of their numbers, each
  /// once, so that their entries are in the order the page lists them.
  bool inOrder = true;
  unsigned long long lastBuilt = 0;
  std::size_t longest = 0; ///< the most rows a String lived
  std::map<std::size_t, std::string> firstAvoidable;
  Summary told;
  Table<std::string> texts; ///< the texts the lines and Strings show
  std::map<std::pair<std::string, std::size_t>, std::uint32_t> charsIndices;
  std::vector<Chars> charsSeen;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PAGEDATA_H
