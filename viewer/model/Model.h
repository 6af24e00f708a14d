// One model of a run, computed once, that every view draws: the program's
// output split into its own text and trace lines, each trace line matched
// with its run record, the Strings it involves and their roles, the
// subscript calls folded into the event before them, the statement in the
// program's own code that caused each line, and the life of every String.
// RunBuilder builds it; the narration (narration/) decides what every view
// says and marks of each event, and the views (the annotated text, the text
// chart, the page, the comparison) only print that as text, glyphs and SVG.
#ifndef TRACED_STRING_VIEWER_MODEL_H
#define TRACED_STRING_VIEWER_MODEL_H

#include "records/Members.h"
#include "records/Records.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace viewer {

using traced_string::records::Role;

/// No index: a trace line without a record, without a statement, ...
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

/// What the standard library did between a statement and the member of
/// String it led to, decided from the library function that the statement
/// called (its class, as the program used it, and its name) and from what
/// String's member does: each kind is true of every call it is given to.
enum class LibraryWork : unsigned char {
  none,         ///< the statement called String's member itself
  growthCopies, ///< a vector grows: its elements copied to a new buffer
  /// a vector grows: its elements copied, though their class has a move
  /// constructor, which is not noexcept
  growthCopiesNotMoved,
  growthMoves,      ///< a vector grows: its elements moved to a new buffer
  growthDestroys,   ///< a vector grows: the old buffer's elements destroyed
  ownCopy,          ///< an operation copies its argument into an element
  ownMove,          ///< an operation moves its argument into an element
  builtInPlace,     ///< an operation builds its element from its arguments
  shifting,         ///< insert or erase shifting elements: assignments
  removing,         ///< erase, pop_back, clear: the elements removed destroyed
  releasing,        ///< reset: what a holder held destroyed
  replacing,        ///< a holder's emplace destroying what it held
  copying,          ///< a new container or holder copying its elements
  destroyed,        ///< a container or holder destroyed, its elements with it
  assigning,        ///< a container's or holder's assignment: assignments
  sortCopies,       ///< a sort copying an element aside
  sortAssigns,      ///< a sort moving elements: assignments
  sortDestroys,     ///< a sort destroying what it set aside
  swapCopies,       ///< a swap's temporary copy
  swapAssigns,      ///< a swap's assignments
  swapDestroys,     ///< a swap's temporary destroyed
  algorithmAssigns, ///< std::copy, std::fill, ...: assignments
  threadCopies,     ///< std::thread or std::async copying its arguments
  loopConverts,     ///< a range-for's reference bound to a copy of each
                    ///< element, made as its type is not the element's
  loopCopies,       ///< a range-for copying each element into its variable
  loopDestroys,     ///< a range-for's copy of the element destroyed
  other,            ///< no rule knows it: the note names the function
};

/// The library's work, and the library function the statement called.
struct LibraryCall {
  LibraryWork work = LibraryWork::none;
  /// The function, named as the program used it: "std::vector::push_back",
  /// "std::sort"; for a constructor or destructor, its class: "std::tuple".
  std::string function;
  /// Holds one value, not elements: std::optional, std::variant, std::any,
  /// std::function.
  bool holdsOne = false;
  /// For a vector that grows and copies its elements where it asked
  /// whether it may move them (std::move_if_noexcept): their class, as the
  /// program names it, without its namespaces ("Note"). Empty otherwise.
  std::string element;
  bool operator==(const LibraryCall &o) const {
    return work == o.work && function == o.function && holdsOne == o.holdsOne &&
           element == o.element;
  }
  bool operator<(const LibraryCall &o) const {
    return std::tie(work, function, holdsOne, element) <
           std::tie(o.work, o.function, o.holdsOne, o.element);
  }
};

/// A function of the program's own code that a call came through, at the
/// line it was at.
struct OwnFrame {
  std::string file; ///< as Statement::file
  unsigned line = 0;
  std::string function; ///< demangled, as the debug information names it
  bool operator==(const OwnFrame &o) const {
    return file == o.file && line == o.line && function == o.function;
  }
  bool operator<(const OwnFrame &o) const {
    return std::tie(file, line, function) <
           std::tie(o.file, o.line, o.function);
  }
};

/// A statement of the program's own code that called a traced member.
struct Statement {
  std::string path; ///< the source file, as the debug information names it
  /// The same, relative to the current folder if below it, or a folder or
  /// two up from it and shorter so.
  std::string file;
  unsigned line = 0;
  std::string text; ///< the source line, trimmed; empty if unreadable
  /// The function the statement is in, demangled; empty if unknown.
  std::string function;
  /// The program's own functions that led to it, outward from the one
  /// that called the statement's function to the outermost (main, say).
  std::vector<OwnFrame> callers;
  /// The class whose compiler-made member (a copy of a struct, say) the
  /// call came through, or empty.
  std::string memberOf;
  /// A call that `main` had returned before, from the C library's exit
  /// (the destructor of a global, say): it has no file and line.
  bool afterMain = false;
  /// What the standard library did between the statement and the call.
  LibraryCall library;

  std::string place() const { return file + ":" + std::to_string(line); }
  /// Whether \p o is the same statement reached the same way, whatever
  /// the library did there or the class whose member made the call.
  bool samePlace(const Statement &o) const {
    return file == o.file && line == o.line && afterMain == o.afterMain &&
           function == o.function && callers == o.callers;
  }
  bool operator==(const Statement &o) const {
    return file == o.file && line == o.line && memberOf == o.memberOf &&
           afterMain == o.afterMain && library == o.library &&
           function == o.function && callers == o.callers;
  }
  bool operator<(const Statement &o) const {
    return std::tie(file, line, memberOf, afterMain, library, function,
                    callers) < std::tie(o.file, o.line, o.memberOf, o.afterMain,
                                        o.library, o.function, o.callers);
  }
};

/// A String's characters at one moment.
struct Chars {
  std::string bytes; ///< the first of them, as the record kept them
  std::size_t count = 0;
  bool operator==(const Chars &o) const {
    return bytes == o.bytes && count == o.count;
  }
  bool operator!=(const Chars &o) const { return !(*this == o); }
};

/// One line of the view: a trace line, or a line (or part of a line) of the
/// program's own output.
struct Event {
  // The small fields first, together: a long run keeps many events.
  enum class Kind : unsigned char { trace, output };
  Kind kind = Kind::output;
  Member member = Member::constructor; ///< a trace line's
  Type type = Type::string;            ///< its record's
  bool cutBefore = false; ///< output continuing a line that trace lines cut
  bool cutAfter = false;  ///< output whose line goes on after trace lines
  bool printed = true;    ///< false: only the record says it was written
  /// Several processes could have printed it, so it is left without a
  /// record rather than given another process's String.
  bool processUnknown = false;
  /// With processUnknown: the process is known, but several of its threads
  /// could have printed it.
  bool threadUnknown = false;
  /// A record left over after lines of its member were left unlabelled:
  /// one of those lines may have been its own, so whether it was printed is
  /// not known.
  bool printedUnknown = false;
  /// A copy or assignment whose source is a String built in the same
  /// statement and destroyed right after, unused: a move could have taken
  /// its buffer. Known only with statements, and found by the analyses as
  /// the run comes (RunAnalysis), for the chart's rows the model keeps and
  /// for the page.
  bool avoidable = false;
  std::optional<std::uint16_t> offset; ///< a subscript's
  bool unwinding = false; ///< a destructor run as an exception unwinds
  /// A copy or assignment whose source was built at the statement it is
  /// made at, as a temporary is: copied, since String has no move
  /// operations. Known with statements only.
  bool fromTemporary = false;
  /// A MovableString's copy or copy assignment, from an object its
  /// statement did not build, at a statement that calls std::move: what it
  /// moves is const, so it is copied. Known with statements only.
  bool movedConst = false;
  // Subscripts are folded into the event before them, for the charts:
  std::uint32_t subscripts = 0;      ///< operator[] calls folded into this one
  std::uint32_t constSubscripts = 0; ///< operator[]const calls
  /// A subscript called by the program's own code, not by a member of
  /// String: a row of its own, whatever row is before it.
  bool byOwnCode = false;

  std::size_t line = 0; ///< its number in the view, from 1
  std::string text;     ///< the program's own output, without its line feed

  // A trace line:
  /// The process that wrote it: its record's; 0 for a line without one.
  unsigned long long pid = 0;
  /// The thread of its process that wrote it: 1 for the first thread, 2
  /// and on for the others in the order of their first records; 0 where
  /// the record does not say.
  unsigned long long thread = 0;
  std::size_t record = kNone;    ///< index into Model::records
  unsigned long long seq = 0;    ///< its record's position in the run
  unsigned long long self = 0;   ///< the String whose member runs; 0: unknown
  unsigned long long other = 0;  ///< the other String, if any; 0: none
  Chars before;                  ///< what the String held as the call started
  Chars after;                   ///< what it held when the call was done
  Chars otherChars;              ///< the other String's characters
  std::size_t statement = kNone; ///< index into Model::statements

  bool isTrace() const { return kind == Kind::trace; }
  bool hasRecord() const { return record != kNone; }
  Role selfRole() const { return formatOf(member).self; }
  Role otherRole() const { return formatOf(member).other; }
};

/// One String, from its construction to its destruction.
struct StringLife {
  unsigned long long number = 0;
  std::size_t built = 0;  ///< its constructor's event
  std::size_t ended = 0;  ///< its destructor's event, or the last event
  bool destroyed = false; ///< false: no destructor was recorded
  /// Destroyed at a line not told apart: its destructor's record was known
  /// printed, at one of the lines left unlabelled up to `ended`, but not
  /// at which.
  bool untold = false;
  /// Built at a line not told apart: its constructor's record was known
  /// printed, at one of the lines left unlabelled up to `built`, but not
  /// at which; `built` is the event at which that became known.
  bool builtUntold = false;
  Chars first; ///< what it held when built
  Chars last;  ///< what it last held, as far as the records tell
  std::size_t column =
      0; ///< from 0; shared only with Strings not alive at once
  std::size_t chartBuilt = 0; ///< as indices into Model::chartEvents
  std::size_t chartEnded = 0;

  /// Destroyed within kShortLife chart rows of being built: a temporary, a
  /// working copy, or a named local of a short scope.
  bool shortLived() const;
  /// The chart rows it lived through.
  std::size_t span() const { return chartEnded - chartBuilt; }
};

/// How many chart rows a short-lived String spans at most.
constexpr std::size_t kShortLife = 4;

/// The records of a run that are still needed: each is kept until its
/// trace line has been shown, then let go, so that a long run does not
/// hold them all. Indices count every record the run had.
class RecordWindow {
public:
  const Record &operator[](std::size_t i) const { return kept[i - dropped]; }
  Record &operator[](std::size_t i) { return kept[i - dropped]; }
  /// How many records the run has had so far.
  std::size_t size() const { return dropped + kept.size(); }
  void push_back(Record record) { kept.push_back(std::move(record)); }
  /// Lets the records before \p end go.
  void dropBefore(std::size_t end) {
    for (; dropped < end && !kept.empty(); ++dropped) {
      kept.pop_front();
    }
  }
  /// How many records are kept.
  std::size_t held() const { return kept.size(); }
  /// Whether record \p i is still kept.
  bool holds(std::size_t i) const { return i >= dropped && i < size(); }

private:
  std::deque<Record> kept;
  std::size_t dropped = 0;
};

/// What a model keeps of a run's events, once they have been shown:
enum class Keep {
  /// The chart's rows only: each subscript that folds is counted in the
  /// event before it as it comes and not kept, so events are the chart's
  /// rows, with strings and columns. Enough for the text chart and the
  /// comparison.
  chartRows,
  /// No event: only counts, problems, processes, modules and statements,
  /// for the annotated view and the page, which take each event as it
  /// comes.
  counts,
};

struct Model {
  RecordWindow records;
  /// The files of the modules the records' stacks name, by process and id.
  std::map<std::pair<unsigned long long, unsigned long long>, std::string>
      modules;
  std::vector<Event> events;
  std::vector<Statement> statements;
  std::map<unsigned long long, StringLife> strings;
  /// The events the charts show: every one the model keeps.
  std::vector<std::size_t> chartEvents;
  std::size_t columns = 0; ///< the most Strings alive at once
  /// The process that wrote the first record; the charts show its Strings.
  unsigned long long mainPid = 0;
  /// The other processes that wrote records (children it forked).
  std::set<unsigned long long> otherPids;
  std::vector<std::string> problems;
  /// While an event is told (to the builder's sink and the analyses): the
  /// first process's Strings whose destructor's record it settled as
  /// printed without a line of their own, at a line left unlabelled. Their
  /// lives end at that event.
  std::vector<unsigned long long> destroyedUntold;
  /// Likewise, the first process's constructor records (indices into
  /// records) it settled as printed without a line of their own: their
  /// Strings' lives begin at that event.
  std::vector<std::size_t> builtUntold;

  /// The record of \p event, while it is kept: until the event is shown.
  const Record *recordOf(const Event &event) const {
    return event.hasRecord() && records.holds(event.record)
               ? &records[event.record]
               : nullptr;
  }
  const Statement *statementOf(const Event &event) const {
    return event.statement == kNone ? nullptr : &statements[event.statement];
  }
  const StringLife *life(unsigned long long number) const;
  /// Whether the charts draw \p event: a call of the main process's.
  bool charted(const Event &event) const {
    return event.hasRecord() && event.pid == mainPid;
  }
  /// What the run held, counted as its lines came, whether or not the
  /// events are kept.
  struct Counts {
    std::size_t lines = 0;         ///< every line of the view
    std::size_t traceLines = 0;    ///< the trace lines among them
    std::size_t notPrinted = 0;    ///< known never to have been printed
    std::size_t unlabelled = 0;    ///< of a process or thread not known
    std::size_t threadUnknown = 0; ///< of those, of a thread not known
    std::size_t built = 0;         ///< Strings built by the first process
    std::size_t moves = 0;         ///< moves among the first process's calls
  };
  Counts counts;
  /// What the builder kept of the events (see Keep).
  Keep kept = Keep::chartRows;
};

/// Whether the run built no String at all: no trace line, no String.
bool builtNoString(const Model &model);

/// The statement of a record, by its index in Model::records; told first
/// of each batch of new records, so that it can look them up together.
class StatementFinder {
public:
  StatementFinder() = default;
  virtual ~StatementFinder() = default;
  StatementFinder(const StatementFinder &) = delete;
  StatementFinder &operator=(const StatementFinder &) = delete;

  /// The records from \p first on are new.
  virtual void prepare(const Model &model, std::size_t first) = 0;
  /// The statement of \p record, or null. Records of one call share one
  /// statement: the pointer stays valid, and names that statement alone,
  /// as long as the finder lives, so that a caller may remember it.
  virtual const Statement *place(const Model &model, std::size_t record) = 0;
  /// Whether the record's member was called by the program's own code,
  /// not by a member of String (a subscript of operator+, say); false
  /// where that is not known.
  virtual bool calledByOwnCode(const Model &model, std::size_t record) = 0;
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_MODEL_H
