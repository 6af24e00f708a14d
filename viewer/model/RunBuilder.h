// Building the model of a run as its output and records come.
#ifndef TRACED_STRING_VIEWER_RUNBUILDER_H
#define TRACED_STRING_VIEWER_RUNBUILDER_H

#include "model/Analyses.h"
#include "model/Model.h"
#include "model/ThreadOrder.h"
#include "records/RecordsReader.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace viewer {

/// Builds a model as the output and the records come, and hands each event
/// to a sink as soon as it is complete: a trace line once it is matched
/// with its record, a line of output once it ends (or, with a quiet moment,
/// as far as it has come, so that a prompt shows). A record is written
/// before its trace line, so records given first are there to be matched.
///
/// Trace lines are recognised by their bytes, wherever they start; a
/// record whose line is not in the output was not printed, and is shown
/// at the end. A line is given a record only where one process, and one
/// thread of it (ThreadOrder), alone could have printed it. The facts that
/// need more than one event (folded subscripts, lifetimes, move hints) are
/// found as the events come (RunAnalysis), the last of them by finish().
/// \p keep says what the model keeps of the events once the sink has seen
/// them.
class RunBuilder {
public:
  using Sink = std::function<void(const Model &, const Event &)>;

  explicit RunBuilder(Model &model, Sink sink = {},
                      StatementFinder *statements = nullptr,
                      Keep keep = Keep::chartRows);

  /// Adds a piece of the records file: whole lines are read, the rest is
  /// kept for the next piece.
  void addRecords(std::string_view text);
  /// Reads the next piece of the records file into the builder (with
  /// addRecords); false when there is none for now.
  using RecordSource = std::function<bool()>;
  /// Where records come from when they are needed: for a trace line whose
  /// record has not been read yet, and at the end of the run. With it, the
  /// records file itself holds the records not yet needed, and the builder
  /// holds at most those of the lines not yet shown, however long the run.
  void setRecordSource(RecordSource source) { more = std::move(source); }
  /// How many records are held, read but not yet shown.
  std::size_t recordsHeld() const { return model.records.held(); }
  /// Adds one record, as a records line would.
  void addRecord(Record record);
  /// The longest piece of a line held before it is shown: a longer line
  /// is shown in pieces of about this size, each cut as a prompt is.
  static constexpr std::size_t kLongestPiece = 65536;
  /// Adds a piece of the program's output. An empty piece says that no
  /// more is waiting for now: a line begun is shown as far as it has come.
  void addOutput(std::string_view bytes);
  /// Ends the run: what is left of the output, records never printed, and
  /// the facts about the whole run.
  void finish();

private:
  /// Each process's records, and which of them are shown. A record's
  /// position counts the process's records from 0.
  struct Process {
    /// Its records from position `base` on, by index into Model::records,
    /// in the order they were written, and whether each is shown.
    std::vector<std::size_t> records;
    std::vector<bool> shown;
    std::size_t base = 0;
    std::size_t next = 0; ///< the position of the first not yet shown
    unsigned long long firstSeq = 0; ///< the seq of its first record
    /// Which records its lines may be about.
    ThreadOrder order;
    /// Each thread's number as the view gives it, but the process's own
    /// first thread's (1).
    std::map<unsigned long long, unsigned long long> threadNumbers;

    std::size_t indexAt(std::size_t position) const {
      return records[position - base];
    }
  };

  /// The records of one process that a trace line may be about.
  struct Options {
    Process *process = nullptr;
    ThreadOrder::Candidates candidates;
    unsigned long long seq = 0; ///< the earliest of theirs
  };

  void addModule(ModuleLine module);
  bool readMoreRecords();
  void addUnprintedOf(unsigned long long pid);
  void prepareStatements();
  void dropShownRecords();
  void placeStatement(Event &event);
  /// Marks a copy or assignment whose source was built at the statement
  /// it is made at (Event::fromTemporary); \p key is its String's.
  void noteTemporarySource(
      Event &event,
      const std::pair<unsigned long long, unsigned long long> &key);
  void processLines(std::string_view text, bool final);
  void addText(std::string_view text, bool traceFollows);
  void addTrace(Member member);
  /// Gives the line \p event of \p member to one of \p process's threads,
  /// and shows it; with the record it is about, where that is known.
  void printIn(Process &process, Member member, Event event);
  /// Puts into Model::destroyedUntold the Strings whose destructor's
  /// record was just settled as printed, but not at the line \p labelled
  /// is the record of, and into Model::builtUntold such constructor
  /// records.
  void noteSettledUntold(const Process &process,
                         const std::optional<std::size_t> &labelled);
  void markShown(Process &process, std::size_t position);
  void emit(Event event);

  Model &model;
  Sink sink;
  StatementFinder *finder;
  Keep keep;
  RecordsReader reader;
  /// The chart's rows, the Strings' lives and the move hints, found as the
  /// events come, unless the model keeps counts only.
  RunAnalysis analysis;
  RecordSource more;
  bool sawRecord = false;
  std::size_t prepared = 0;  ///< records the finder has been told of
  std::string outputPending; ///< output not yet split into events
  std::map<unsigned long long, Process> processes;
  std::vector<std::size_t> settled; ///< kept for its room, line to line
  /// How many lines of each member were left unlabelled, several processes
  /// could have printed them.
  std::map<Member, std::size_t> unlabelled;
  bool midLine = false;
  /// Each String's characters, by process and number.
  std::map<std::pair<unsigned long long, unsigned long long>, Chars> held;
  /// The statement each String alive was built at, by process and number.
  std::map<std::pair<unsigned long long, unsigned long long>, std::size_t>
      builtAt;
  std::map<Statement, std::size_t> statementIndex;
  /// The index of each statement the finder gave, by its address: the
  /// records of one call share it.
  std::unordered_map<const Statement *, std::size_t> placedIndex;
};

/// Builds the model of a whole run at once.
Model buildModel(std::string_view output, std::string_view records,
                 StatementFinder *statements = nullptr);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_RUNBUILDER_H
