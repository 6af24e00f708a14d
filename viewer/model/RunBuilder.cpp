#include "model/RunBuilder.h"

#include "model/Analyses.h"
#include "model/TraceLines.h"

#include <algorithm>

namespace viewer {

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
  // Each process's list of its records forgets those shown, now and then.
  constexpr std::size_t kForgetAfter = 4096;
  for (auto &entry : processes) {
    Process &process = entry.second;
    if (process.next >= kForgetAfter) {
      process.records.erase(process.records.begin(),
                            process.records.begin() +
                                static_cast<std::ptrdiff_t>(process.next));
      process.next = 0;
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
  do {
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
    // Its record may not have been read yet.
  } while (candidates.empty() && readMoreRecords());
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

void RunBuilder::addUnprintedOf(unsigned long long pid) {
  if (const auto found = processes.find(pid); found != processes.end()) {
    addUnprintedUpTo(found->second, found->second.records.size());
  }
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
    placeStatement(event);
    noteTemporarySource(event, key);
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
  const auto source = builtAt.find(std::make_pair(event.pid, event.other));
  event.fromTemporary = source != builtAt.end() && source->second != kNone &&
                        model.statements[source->second].samePlace(
                            model.statements[event.statement]);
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
