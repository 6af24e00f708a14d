#include "model/Model.h"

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

/// The length of the longest end of \p text that could be the start of a
/// trace line still to come.
std::size_t traceLineStartAtEnd(std::string_view text) {
  std::size_t longest = 0;
  for (const auto &format : traced_string::records::kMembers) {
    const std::string_view line = format.traceLine;
    for (std::size_t n = std::min(text.size(), line.size() - 1); n > longest;
         --n) {
      if (text.substr(text.size() - n) == line.substr(0, n)) {
        longest = n;
        break;
      }
    }
  }
  return longest;
}

/// Folds each subscript into the event before it, and lists the events the
/// charts show.
void foldSubscripts(Model &model) {
  for (std::size_t i = 0; i < model.events.size(); ++i) {
    Event &event = model.events[i];
    if (event.isTrace() && isSubscript(event.member) &&
        !model.chartEvents.empty() &&
        model.events[model.chartEvents.back()].pid == event.pid) {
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
    if (!model.charted(event) || event.self == 0) {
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
    if (!model.charted(event) || event.otherRole() != Role::copiedFrom ||
        event.other == 0 || event.other == event.self ||
        event.statement == kNone) {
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
      usedAgain = model.charted(later) && later.foldedInto != i &&
                  (later.self == event.other || later.other == event.other);
    }
    event.avoidable = !usedAgain;
  }
}

} // namespace

bool StringLife::shortLived() const {
  return destroyed && chartEnded - chartBuilt <= kShortLife;
}

bool Model::openEnded() const {
  return std::any_of(strings.begin(), strings.end(),
                     [](const auto &entry) { return !entry.second.destroyed; });
}

std::size_t longestSpan(const Model &model) {
  std::size_t longest = 0;
  for (const auto &entry : model.strings) {
    longest = std::max(longest, entry.second.span());
  }
  return longest;
}

const StringLife *Model::life(unsigned long long number) const {
  const auto found = strings.find(number);
  return found == strings.end() ? nullptr : &found->second;
}

RunBuilder::RunBuilder(Model &target, Sink eventSink,
                       StatementFinder *statements, Keep kept)
    : model(target), sink(std::move(eventSink)), finder(statements),
      keep(kept) {}

void RunBuilder::addRecords(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view part = text.substr(0, end);
    // A line is kept only up to the limit: a longer one is refused without
    // being held in memory.
    if (recordsPending.size() + part.size() > kMaxRecordLine) {
      recordLineTooLong = true;
    } else {
      recordsPending.append(part);
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
    endRecordLine();
  }
}

void RunBuilder::endRecordLine() {
  ++recordLines;
  if (recordLineTooLong) {
    model.problems.push_back("records line " + std::to_string(recordLines) +
                             " is left out: it is longer than " +
                             std::to_string(kMaxRecordLine) + " bytes");
  } else if (!recordsPending.empty()) {
    addRecordLine(recordsPending);
  }
  recordsPending.clear();
  recordLineTooLong = false;
}

void RunBuilder::addRecordLine(std::string_view line) {
  auto parsed = parseRecordLine(line);
  if (auto *why = std::get_if<std::string>(&parsed)) {
    model.problems.push_back("records line " + std::to_string(recordLines) +
                             " is left out: " + *why);
    return;
  }
  if (auto *module = std::get_if<ModuleLine>(&parsed)) {
    if (!sawRecord) {
      sawRecord = true;
      model.mainPid = module->pid;
    }
    model.modules[{module->pid, module->id}] = std::move(module->path);
    return;
  }
  addRecord(std::move(std::get<Record>(parsed)));
}

void RunBuilder::addRecord(Record record) {
  if (!sawRecord) {
    sawRecord = true;
    model.mainPid = record.pid;
  }
  if (record.pid != model.mainPid) {
    model.otherPids.insert(record.pid);
  }
  Process &process = processes[record.pid];
  if (process.records.empty()) {
    process.firstSeq = record.seq;
  }
  process.records.push_back(model.records.size());
  model.records.push_back(std::move(record));
}

void RunBuilder::prepareStatements() {
  if (finder != nullptr && prepared < model.records.size()) {
    finder->prepare(model, prepared);
  }
  prepared = model.records.size();
}

void RunBuilder::addOutput(std::string_view bytes) {
  prepareStatements();
  outputPending.append(bytes);
  // Whole lines can be split now: a trace line ends with the only line
  // feed it holds, so none reaches past the last one.
  const std::size_t lastLine = outputPending.rfind('\n');
  if (lastLine != std::string::npos) {
    processLines(std::string_view(outputPending).substr(0, lastLine + 1),
                 false);
    outputPending.erase(0, lastLine + 1);
  }
  dropShownRecords();
  if (bytes.empty() && !outputPending.empty()) {
    // A quiet moment in the middle of a line (a prompt): show it as far as
    // it has come, but for what may yet become a trace line.
    const std::size_t shown =
        outputPending.size() - traceLineStartAtEnd(outputPending);
    if (shown > 0) {
      addText(std::string_view(outputPending).substr(0, shown), true);
      outputPending.erase(0, shown);
    }
  }
}

void RunBuilder::dropShownRecords() {
  // Every process has shown its records up to its next one.
  std::size_t end = model.records.size();
  for (const auto &entry : processes) {
    const Process &process = entry.second;
    if (process.next < process.records.size()) {
      end = std::min(end, process.records[process.next]);
    }
  }
  model.records.dropBefore(std::min(end, prepared));
}

void RunBuilder::processLines(std::string_view output, bool final) {
  std::size_t textStart = 0;
  for (std::size_t i = 0; i < output.size();) {
    const std::optional<Member> member = traceLineAt(output, i);
    if (!member) {
      ++i;
      continue;
    }
    addText(output.substr(textStart, i - textStart), true);
    addTrace(*member);
    i += formatOf(*member).traceLine.size();
    textStart = i;
  }
  addText(output.substr(textStart), !final);
}

void RunBuilder::addText(std::string_view text, bool moreFollows) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Event event;
    event.kind = Event::Kind::output;
    event.text = std::string(text.substr(0, end));
    event.cutBefore = midLine;
    if (end == std::string_view::npos) {
      event.cutAfter = moreFollows;
      midLine = true;
      text = {};
    } else {
      midLine = false;
      text.remove_prefix(end + 1);
    }
    emit(std::move(event));
  }
}

void RunBuilder::addTrace(Member member) {
  // The next record of this member in each process that has one. Several
  // processes share one output: a line is given a record only when one
  // process alone could have printed it, or when one candidate was written
  // before any other candidate process wrote its first record (a child's
  // numbers continue from its parent's at the fork).
  struct Candidate {
    Process *process;            // cppcheck-suppress unusedStructMember
    std::size_t position;        // cppcheck-suppress unusedStructMember
    unsigned long long seq;      ///< of the record
    unsigned long long firstSeq; ///< of the process's first record
  };
  std::vector<Candidate> candidates;
  for (auto &entry : processes) {
    Process &process = entry.second;
    const auto &indices = process.records;
    const auto match = std::find_if(
        indices.begin() + static_cast<std::ptrdiff_t>(process.next),
        indices.end(), [&](std::size_t index) {
          return model.records[index].member == member;
        });
    if (match != indices.end()) {
      candidates.push_back({&process,
                            static_cast<std::size_t>(match - indices.begin()),
                            model.records[*match].seq, process.firstSeq});
    }
  }
  const auto earliest = std::min_element(
      candidates.begin(), candidates.end(),
      [](const Candidate &a, const Candidate &b) { return a.seq < b.seq; });
  const bool predatesOthers =
      earliest != candidates.end() &&
      std::all_of(
          candidates.begin(), candidates.end(), [&](const Candidate &other) {
            return &other == &*earliest || earliest->seq < other.firstSeq;
          });
  Event event;
  event.kind = Event::Kind::trace;
  event.member = member;
  if (predatesOthers) {
    addUnprintedUpTo(*earliest->process, earliest->position);
    event.record = earliest->process->records[earliest->position];
    earliest->process->next = earliest->position + 1;
  } else if (!candidates.empty()) {
    event.processUnknown = true;
    ++unlabelled[member];
  }
  emit(std::move(event));
}

void RunBuilder::addUnprintedUpTo(Process &process, std::size_t end) {
  for (; process.next < end; ++process.next) {
    Event event;
    event.kind = Event::Kind::trace;
    event.record = process.records[process.next];
    event.member = model.records[event.record].member;
    event.printed = false;
    event.printedUnknown = unlabelled[event.member] > 0;
    emit(std::move(event));
  }
}

void RunBuilder::emit(Event event) {
  event.line = ++model.counts.lines;
  if (const Record *record = model.recordOf(event)) {
    event.seq = record->seq;
    event.pid = record->pid;
    event.self = record->object;
    event.other = record->other.value_or(0);
    if (record->offset) {
      event.offset = static_cast<std::uint16_t>(*record->offset);
    }
    const Chars chars{record->chars, record->count};
    if (event.member == Member::concatenation) {
      event.otherChars = {record->otherChars, record->otherCount};
    } else if (event.other != 0) {
      event.otherChars = chars; // a copy's source holds what it gives
    }
    // What the String held before: a constructor's held nothing, an
    // assignment's what it last held; the others are not changed by the
    // call itself.
    const auto key = std::make_pair(event.pid, event.self);
    if (event.selfRole() == Role::assignedTo) {
      const auto found = held.find(key);
      event.before = found == held.end() ? Chars{} : found->second;
    } else if (event.selfRole() != Role::built) {
      event.before = chars;
    }
    event.after = chars;
    if (event.member == Member::destructor) {
      held.erase(key);
    } else if (event.self != 0) {
      held[key] = event.after;
    }
    placeStatement(event);
  }
  if (event.isTrace()) {
    Model::Counts &counts = model.counts;
    ++counts.traceLines;
    counts.notPrinted += !event.printed && !event.printedUnknown ? 1U : 0U;
    counts.unlabelled += event.processUnknown ? 1U : 0U;
    counts.built +=
        model.charted(event) && event.selfRole() == Role::built ? 1U : 0U;
  }
  if (sink) {
    sink(model, event);
  }
  if (keep == Keep::counts) {
    return;
  }
  if (keep == Keep::chartRows && event.isTrace() && isSubscript(event.member) &&
      !model.events.empty() && model.events.back().pid == event.pid) {
    Event &into = model.events.back();
    (event.member == Member::subscript ? into.subscripts
                                       : into.constSubscripts)++;
    return;
  }
  model.events.push_back(std::move(event));
}

void RunBuilder::placeStatement(Event &event) {
  if (finder == nullptr) {
    return;
  }
  if (const auto statement = finder->place(model, event.record)) {
    const auto [found, added] =
        statementIndex.emplace(*statement, model.statements.size());
    if (added) {
      model.statements.push_back(*statement);
    }
    event.statement = found->second;
  }
}

void RunBuilder::finish() {
  if (!recordsPending.empty()) {
    endRecordLine();
  }
  prepareStatements();
  processLines(outputPending, true);
  outputPending.clear();
  // The main process's records never printed first, then the others'.
  if (const auto main = processes.find(model.mainPid);
      main != processes.end()) {
    addUnprintedUpTo(main->second, main->second.records.size());
  }
  for (auto &[pid, process] : processes) {
    addUnprintedUpTo(process, process.records.size());
  }
  if (keep != Keep::counts) {
    foldSubscripts(model);
    traceLives(model);
    findAvoidableCopies(model);
  }
}

Model buildModel(std::string_view output, std::string_view records,
                 StatementFinder *statements) {
  Model model;
  RunBuilder builder(model, {}, statements);
  builder.addRecords(records);
  builder.addOutput(output);
  builder.finish();
  return model;
}

} // namespace viewer
