#include "Model.h"

#include <algorithm>
#include <set>

namespace viewer {

namespace {

/// The trace line that starts at \p i, if one does.
std::optional<Member> traceLineAt(std::string_view output, std::size_t i) {
  for (const auto &format : traced_string::records::kMembers) {
    if (output.compare(i, format.traceLine.size(), format.traceLine) == 0) {
      return format.member;
    }
  }
  return std::nullopt;
}

/// Splits the output into events and matches each trace line with its
/// record.
class EventSplitter {
public:
  explicit EventSplitter(Model &target) : model(target) {}

  /// Adds the program's own text between two trace lines (or the ends).
  void addOutput(std::string_view text, bool traceFollows) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      Event event;
      event.kind = Event::Kind::output;
      event.text = std::string(text.substr(0, end));
      event.cutBefore = midLine;
      if (end == std::string_view::npos) {
        event.cutAfter = traceFollows;
        midLine = true;
        text = {};
      } else {
        midLine = false;
        text.remove_prefix(end + 1);
      }
      add(std::move(event));
    }
  }

  /// Adds a trace line found in the output, with the first record not yet
  /// used that is of the same member; records skipped on the way were not
  /// printed.
  void addPrintedTrace(Member member) {
    const auto &records = model.records;
    const auto match =
        std::find_if(records.begin() + static_cast<std::ptrdiff_t>(nextRecord),
                     records.end(),
                     [member](const Record &r) { return r.member == member; });
    if (match == records.end()) {
      add(traceEvent(member, kNone, true));
      return;
    }
    const auto index = static_cast<std::size_t>(match - records.begin());
    addUnprintedUpTo(index);
    add(traceEvent(member, index, true));
    nextRecord = index + 1;
  }

  /// Adds the records from the next one unused up to \p end as trace lines
  /// that never reached the output.
  void addUnprintedUpTo(std::size_t end) {
    for (; nextRecord < end; ++nextRecord) {
      add(traceEvent(model.records[nextRecord].member, nextRecord, false));
    }
  }

private:
  static Event traceEvent(Member member, std::size_t record, bool printed) {
    Event event;
    event.kind = Event::Kind::trace;
    event.member = member;
    event.record = record;
    event.printed = printed;
    return event;
  }

  void add(Event event) {
    event.line = model.events.size() + 1;
    model.events.push_back(std::move(event));
  }

  Model &model;
  std::size_t nextRecord = 0;
  bool midLine = false;
};

void splitOutput(Model &model, std::string_view output) {
  EventSplitter splitter(model);
  std::size_t textStart = 0;
  for (std::size_t i = 0; i < output.size();) {
    const std::optional<Member> member = traceLineAt(output, i);
    if (!member) {
      ++i;
      continue;
    }
    splitter.addOutput(output.substr(textStart, i - textStart), true);
    splitter.addPrintedTrace(*member);
    i += formatOf(*member).traceLine.size();
    textStart = i;
  }
  splitter.addOutput(output.substr(textStart), false);
  splitter.addUnprintedUpTo(model.records.size());
}

/// Fills each trace event's Strings and characters from its record, with
/// what each String held before the call from the records before it.
void describeCalls(Model &model) {
  std::map<unsigned long long, Chars> held;
  for (Event &event : model.events) {
    const Record *record = model.recordOf(event);
    if (record == nullptr) {
      continue;
    }
    event.self = record->object;
    event.other = record->other.value_or(0);
    event.offset = record->offset;
    const Chars chars{record->chars, record->count};
    if (event.member == Member::concatenation) {
      event.otherChars = {record->otherChars, record->otherCount};
    } else if (event.other != 0) {
      event.otherChars = chars; // a copy's source holds what it gives
    }
    switch (event.selfRole()) {
    case Role::built:
      event.after = chars;
      break;
    case Role::assignedTo: {
      const auto found = held.find(event.self);
      event.before = found == held.end() ? Chars{} : found->second;
      event.after = chars;
      break;
    }
    default:
      event.before = event.after = chars;
    }
    if (event.self != 0) {
      held[event.self] = event.after;
    }
  }
}

/// Folds each subscript into the event before it, and lists the events the
/// charts show.
void foldSubscripts(Model &model) {
  for (std::size_t i = 0; i < model.events.size(); ++i) {
    Event &event = model.events[i];
    if (event.isTrace() && isSubscript(event.member) &&
        !model.chartEvents.empty()) {
      event.foldedInto = model.chartEvents.back();
      Event &into = model.events[event.foldedInto];
      (event.member == Member::subscript ? into.subscripts
                                         : into.constSubscripts)++;
      continue;
    }
    model.chartEvents.push_back(i);
  }
}

/// The life of each String; each takes the lowest column free when it is
/// built.
void traceLives(Model &model) {
  std::set<std::size_t> freeColumns;
  const std::size_t lastRow =
      model.chartEvents.empty() ? 0 : model.chartEvents.size() - 1;
  for (std::size_t row = 0; row < model.chartEvents.size(); ++row) {
    const std::size_t i = model.chartEvents[row];
    const Event &event = model.events[i];
    if (!event.hasRecord() || event.self == 0) {
      continue;
    }
    if (event.selfRole() == Role::built) {
      StringLife life;
      life.number = event.self;
      life.built = i;
      life.chartBuilt = row;
      life.ended = model.events.size() - 1;
      life.chartEnded = lastRow;
      life.first = life.last = event.after;
      if (freeColumns.empty()) {
        life.column = model.columns++;
      } else {
        life.column = *freeColumns.begin();
        freeColumns.erase(freeColumns.begin());
      }
      model.strings[life.number] = life;
      continue;
    }
    const auto found = model.strings.find(event.self);
    if (found == model.strings.end() || found->second.destroyed) {
      continue;
    }
    StringLife &life = found->second;
    life.last = event.after;
    if (event.member == Member::destructor) {
      life.destroyed = true;
      life.ended = i;
      life.chartEnded = row;
      freeColumns.insert(life.column);
    }
  }
}

/// Marks copies and assignments whose source was built in the same
/// statement and is destroyed by the next event that involves it: a move
/// could have taken the source's buffer, and nothing would have seen it.
void findAvoidableCopies(Model &model) {
  for (const std::size_t i : model.chartEvents) {
    Event &event = model.events[i];
    if (event.otherRole() != Role::copiedFrom || event.other == 0 ||
        event.other == event.self || event.statement == kNone) {
      continue;
    }
    const StringLife *source = model.life(event.other);
    if (source == nullptr || !source->destroyed ||
        model.events[source->built].statement != event.statement ||
        model.events[source->ended].statement != event.statement) {
      continue;
    }
    bool usedAgain = false;
    for (std::size_t k = i + 1; k < source->ended && !usedAgain; ++k) {
      const Event &later = model.events[k];
      // The copy's own reads of its source are folded into it.
      usedAgain = later.hasRecord() && later.foldedInto != i &&
                  (later.self == event.other || later.other == event.other);
    }
    event.avoidable = !usedAgain;
  }
}

} // namespace

bool StringLife::shortLived() const {
  return destroyed && chartEnded - chartBuilt <= kShortLife;
}

const StringLife *Model::life(unsigned long long number) const {
  const auto found = strings.find(number);
  return found == strings.end() ? nullptr : &found->second;
}

std::size_t Model::traceLines() const {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(),
                    [](const Event &e) { return e.isTrace(); }));
}

std::size_t Model::notPrinted() const {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(),
                    [](const Event &e) { return e.isTrace() && !e.printed; }));
}

Model buildModel(std::string_view output, Records records) {
  Model model;
  model.records = std::move(records.records);
  model.modules = std::move(records.modules);
  model.otherProcesses = records.otherProcesses;
  model.problems = std::move(records.problems);
  splitOutput(model, output);
  describeCalls(model);
  foldSubscripts(model);
  traceLives(model);
  return model;
}

void setStatements(Model &model,
                   const std::vector<std::optional<Statement>> &perRecord) {
  model.statements.clear();
  for (Event &event : model.events) {
    if (!event.hasRecord() || event.record >= perRecord.size() ||
        !perRecord[event.record]) {
      continue;
    }
    const Statement &statement = *perRecord[event.record];
    const auto found =
        std::find(model.statements.begin(), model.statements.end(), statement);
    event.statement =
        static_cast<std::size_t>(found - model.statements.begin());
    if (found == model.statements.end()) {
      model.statements.push_back(statement);
    }
  }
  findAvoidableCopies(model);
}

} // namespace viewer
