#include "model/RunBuilder.h"

#include "model/Analyses.h"
#include "model/TraceLines.h"
#include "records/ProcessKeys.h"

#include <algorithm>

namespace viewer {

namespace {

/// The thread that wrote \p record: the process's first for a record that
/// does not say.
unsigned long long threadOf(const Record &record) {
  return record.thread != 0 ? record.thread : systemPidOf(record.pid);
}

/// Whether \p record was written by its process's first thread, whose
/// number is the process's pid (the system's, not the key of a copy of the
/// library, which the records' pid becomes as they are read).
bool byFirstThread(const Record &record) {
  return record.thread == 0 || record.thread == systemPidOf(record.pid);
}

/// How much of \p text is whole UTF-8 characters, leaving out at most the
/// first bytes of one at its end (bytes that are not UTF-8 count as whole).
std::size_t wholeCharactersIn(std::string_view text) {
  constexpr unsigned char kContinuation = 0xC0;
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & kContinuation) != 0x80) {
      // A lead byte: its character is whole if its bytes are all there.
      const std::size_t length = byte >= 0xF0   ? 4
                                 : byte >= 0xE0 ? 3
                                 : byte >= 0xC0 ? 2
                                                : 1;
      return length > back ? text.size() - back : text.size();
    }
  }
  return text.size();
}

} // namespace

RunBuilder::RunBuilder(Model &target, Sink eventSink,
                       StatementFinder *statements, Keep kept)
    : model(target), sink(std::move(eventSink)), finder(statements), keep(kept),
      reader({[this](Record &&record) { addRecord(std::move(record)); },
              [this](ModuleLine module) { addModule(std::move(module)); },
              [this](std::string problem) {
                model.problems.push_back(std::move(problem));
              }}),
      analysis({[this](const StringLife &life, const Event &) {
                  model.strings[life.number] = life;
                },
                [this](const StringLife &life) {
                  model.strings[life.number] = life;
                },
                [this](std::size_t index, const Event &) {
                  model.events[index].avoidable = true;
                }}) {
  model.kept = kept;
}

void RunBuilder::addRecords(std::string_view text) { reader.add(text); }

bool RunBuilder::readMoreRecords() {
  if (!more || !more()) {
    return false;
  }
  prepareStatements();
  return true;
}

void RunBuilder::addModule(ModuleLine module) {
  if (!sawRecord) {
    sawRecord = true;
    model.mainPid = module.pid;
  }
  model.modules[{module.pid, module.id}] = std::move(module.path);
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
  if (process.records.empty() && process.base == 0) {
    process.firstSeq = record.seq;
  }
  // The process's own first thread is 1, the others 2, 3, ... in turn.
  if (!byFirstThread(record) &&
      process.threadNumbers.count(record.thread) == 0) {
    process.threadNumbers[record.thread] = process.threadNumbers.size() + 2;
  }
  process.order.add(threadOf(record), process.base + process.records.size(),
                    record.member, record.seq);
  process.records.push_back(model.records.size());
  process.shown.push_back(false);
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
  // Whole lines can be split now: a trace line ends with the only line
  // feed it holds, so none reaches past the last one. Only the new bytes
  // are searched, so a long line is not searched again at each piece.
  const std::size_t lastNew = bytes.rfind('\n');
  outputPending.append(bytes);
  if (lastNew != std::string_view::npos) {
    const std::size_t lastLine = outputPending.size() - bytes.size() + lastNew;
    processLines(std::string_view(outputPending).substr(0, lastLine + 1),
                 false);
    outputPending.erase(0, lastLine + 1);
  }
  dropShownRecords();
  // A line too long to hold is shown a piece at a time, each of whole
  // characters, cut as a prompt is (it holds no trace line: they end in
  // line feeds).
  std::size_t cut = 0;
  while (outputPending.size() - cut >= kLongestPiece) {
    const std::size_t piece = wholeCharactersIn(
        std::string_view(outputPending).substr(cut, kLongestPiece));
    addText(std::string_view(outputPending).substr(cut, piece), true);
    cut += piece;
  }
  outputPending.erase(0, cut);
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
    if (process.next < process.base + process.records.size()) {
      end = std::min(end, process.indexAt(process.next));
    }
  }
  model.records.dropBefore(std::min(end, prepared));
  // Each process's list of its records forgets those shown, now and then.
  constexpr std::size_t kForgetAfter = 4096;
  for (auto &entry : processes) {
    Process &process = entry.second;
    const auto shown = static_cast<std::ptrdiff_t>(process.next - process.base);
    if (shown >= static_cast<std::ptrdiff_t>(kForgetAfter)) {
      process.records.erase(process.records.begin(),
                            process.records.begin() + shown);
      process.shown.erase(process.shown.begin(), process.shown.begin() + shown);
      process.base = process.next;
    }
  }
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
  // The records this line may be about, in each process that has one.
  // Several processes share one output: a line is given a record only when
  // one process alone could have printed it, or when one candidate was
  // written before any other candidate process wrote its first record (a
  // child's numbers continue from its parent's at the fork). Within a
  // process, its threads decide (ThreadOrder).
  std::vector<Options> candidates;
  bool nextInLine = false;
  do {
    candidates.clear();
    for (auto &entry : processes) {
      Options options{&entry.second, entry.second.order.candidates(member)};
      if (!options.candidates.positions.empty()) {
        nextInLine = nextInLine || !options.candidates.passesOver;
        options.seq = model
                          .records[entry.second.indexAt(
                              options.candidates.positions.front())]
                          .seq;
        candidates.push_back(std::move(options));
      }
    }
    // Its record may not have been read yet.
  } while (!nextInLine && readMoreRecords());
  if (nextInLine) {
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const Options &options) {
                                      return options.candidates.passesOver;
                                    }),
                     candidates.end());
  }
  const auto earliest = std::min_element(
      candidates.begin(), candidates.end(),
      [](const Options &a, const Options &b) { return a.seq < b.seq; });
  const bool predatesOthers =
      earliest != candidates.end() &&
      std::all_of(candidates.begin(), candidates.end(),
                  [&](const Options &other) {
                    return &other == &*earliest ||
                           earliest->seq < other.process->firstSeq;
                  });
  Event event;
  event.kind = Event::Kind::trace;
  event.member = member;
  if (predatesOthers) {
    printIn(*earliest->process, member, std::move(event));
    return;
  }
  if (!candidates.empty()) {
    event.processUnknown = true;
    ++unlabelled[member];
  }
  emit(std::move(event));
}

void RunBuilder::printIn(Process &process, Member member, Event event) {
  const auto position = process.order.print(member);
  if (position) {
    event.record = process.indexAt(*position);
  } else {
    event.processUnknown = true;
    event.threadUnknown = true;
  }
  process.order.takeSettled(settled);
  noteSettledUntold(process, position);
  emit(std::move(event));
  model.destroyedUntold.clear();
  model.builtUntold.clear();
  for (const std::size_t settledAt : settled) {
    markShown(process, settledAt);
  }
}

void RunBuilder::noteSettledUntold(const Process &process,
                                   const std::optional<std::size_t> &labelled) {
  // A record settled as printed but not given to this line was printed at
  // a line left unlabelled: a constructor's still begins its String's
  // life, and a destructor's ends it.
  for (const std::size_t position : settled) {
    const std::size_t index = process.indexAt(position);
    const Record &record = model.records[index];
    if (position == labelled || record.pid != model.mainPid ||
        record.object == 0) {
      continue;
    }
    const auto key = std::make_pair(record.pid, record.object);
    const Role role = formatOf(record.member).self;
    if (role == Role::destroyed) {
      model.destroyedUntold.push_back(record.object);
      held.erase(key);
      builtAt.erase(key);
      continue;
    }
    held[key] = Chars{record.chars, record.count};
    if (role == Role::built) {
      model.builtUntold.push_back(index);
      ++model.counts.built;
    }
  }
}

void RunBuilder::markShown(Process &process, std::size_t position) {
  process.shown[position - process.base] = true;
  while (process.next < process.base + process.shown.size() &&
         process.shown[process.next - process.base]) {
    ++process.next;
  }
}

void RunBuilder::addUnprintedOf(unsigned long long pid) {
  const auto found = processes.find(pid);
  if (found == processes.end()) {
    return;
  }
  Process &process = found->second;
  for (const auto &[position, perhaps] : process.order.takeLeft()) {
    Event event;
    event.kind = Event::Kind::trace;
    event.record = process.indexAt(position);
    event.member = model.records[event.record].member;
    event.printed = false;
    event.printedUnknown = perhaps || unlabelled[event.member] > 0;
    markShown(process, position);
    emit(std::move(event));
  }
}

void RunBuilder::emit(Event event) {
  event.line = ++model.counts.lines;
  if (const Record *record = model.recordOf(event)) {
    event.seq = record->seq;
    event.pid = record->pid;
    event.thread = byFirstThread(*record)
                       ? 1
                       : processes[record->pid].threadNumbers[record->thread];
    event.type = record->type;
    event.self = record->object;
    event.other = record->other.value_or(0);
    event.unwinding = record->unwinding;
    if (record->offset) {
      event.offset = static_cast<std::uint16_t>(*record->offset);
    }
    const Chars chars{record->chars, record->count};
    if (event.otherRole() == Role::operand) {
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
    if (event.selfRole() == Role::destroyed) {
      held.erase(key);
    } else if (event.self != 0) {
      held[key] = event.after;
    }
    if (event.otherRole() == Role::movedFrom && event.other != event.self) {
      held[std::make_pair(event.pid, event.other)] = Chars{}; // left empty
    }
    placeStatement(event);
    noteTemporarySource(event, key);
  }
  if (event.isTrace()) {
    Model::Counts &counts = model.counts;
    ++counts.traceLines;
    counts.notPrinted += !event.printed && !event.printedUnknown ? 1U : 0U;
    counts.unlabelled += event.processUnknown ? 1U : 0U;
    counts.threadUnknown += event.threadUnknown ? 1U : 0U;
    counts.built +=
        model.charted(event) && event.selfRole() == Role::built ? 1U : 0U;
    counts.moves +=
        model.charted(event) && event.otherRole() == Role::movedFrom ? 1U : 0U;
  }
  if (sink) {
    sink(model, event);
  }
  if (keep == Keep::counts) {
    return;
  }
  // The chart's rows: a subscript that folds is counted in the row before
  // it, and not kept.
  if (analysis.add(model, event, model.events.size())) {
    fold(event, model.events.back());
    return;
  }
  model.chartEvents.push_back(model.events.size());
  model.events.push_back(std::move(event));
}

void RunBuilder::noteTemporarySource(
    Event &event,
    const std::pair<unsigned long long, unsigned long long> &key) {
  if (event.selfRole() == Role::built) {
    builtAt[key] = event.statement;
  } else if (event.selfRole() == Role::destroyed) {
    builtAt.erase(key);
  }
  const bool copies = event.member == Member::copy_constructor ||
                      event.member == Member::assignment;
  if (!copies || event.other == 0 || event.other == event.self ||
      event.statement == kNone) {
    return;
  }
  const Statement &statement = model.statements[event.statement];
  const auto source = builtAt.find(std::make_pair(event.pid, event.other));
  const bool temporary = source != builtAt.end() && source->second != kNone &&
                         model.statements[source->second].samePlace(statement);
  if (event.type == Type::string) {
    event.fromTemporary = temporary;
    return;
  }
  // A MovableString is moved wherever it can be: a copy of an object that
  // the statement did not build, where the statement asks for a move, is
  // of a const object. (A temporary it built, as operator+'s working
  // object, is copied on purpose by the member that built it.)
  event.movedConst =
      !temporary && statement.text.find("std::move(") != std::string::npos;
}

void RunBuilder::placeStatement(Event &event) {
  if (finder == nullptr) {
    return;
  }
  event.byOwnCode =
      isSubscript(event.member) && finder->calledByOwnCode(model, event.record);
  const Statement *statement = finder->place(model, event.record);
  if (statement == nullptr) {
    return;
  }
  auto known = placedIndex.find(statement);
  if (known == placedIndex.end()) {
    const auto found =
        statementIndex.emplace(*statement, model.statements.size()).first;
    if (found->second == model.statements.size()) {
      model.statements.push_back(*statement);
    }
    known = placedIndex.emplace(statement, found->second).first;
  }
  event.statement = known->second;
}

void RunBuilder::finish() {
  prepareStatements();
  processLines(outputPending, true);
  outputPending.clear();
  // The main process's records never printed first, then the others':
  // the main process's as they are read, a piece of the file at a time.
  do {
    addUnprintedOf(model.mainPid);
    dropShownRecords();
  } while (readMoreRecords());
  reader.finish();
  prepareStatements();
  addUnprintedOf(model.mainPid);
  for (const auto &entry : processes) {
    addUnprintedOf(entry.first);
  }
  if (keep != Keep::counts) {
    analysis.finish(model.events.empty() ? 0 : model.events.size() - 1);
    model.columns = analysis.columns();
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
