#include "model/Analyses.h"

namespace viewer {

namespace {

/// Whether statements \p a and \p b of \p model are the same place, the
/// library's work there aside: a temporary built for push_back and the
/// copy push_back makes of it are of one statement.
bool samePlace(const Model &model, std::size_t a, std::size_t b) {
  return a == b || (a != kNone && b != kNone &&
                    model.statements[a].samePlace(model.statements[b]));
}

} // namespace

bool foldsInto(const Event &event, const Event &into) {
  // A subscript the program's own code called is about its own String,
  // not the row before: only more of them, of the same String, fold in.
  const bool sameReads = into.byOwnCode && into.self == event.self;
  return event.isTrace() && isSubscript(event.member) && into.isTrace() &&
         into.pid == event.pid && (!event.byOwnCode || sameReads);
}

void fold(const Event &event, Event &into) {
  (event.member == Member::subscript ? into.subscripts
                                     : into.constSubscripts)++;
}

bool RunAnalysis::add(const Model &model, const Event &event,
                      std::size_t index) {
  const bool folded = index > 0 && foldsInto(event, rowEvent);
  judgeCopies(model, event, folded);
  if (folded) {
    fold(event, rowEvent);
    beginUntold(model, rowCount - 1);
    endUntold(model);
    return true;
  }
  rowEvent = event;
  rowAt = index;
  // Before the event's own life, which may be of a String just known
  // built.
  beginUntold(model, rowCount);
  traceLife(model, event, index);
  ++rowCount;
  watchCopy(model, event, index);
  endUntold(model);
  return false;
}

void RunAnalysis::endUntold(const Model &model) {
  for (const unsigned long long number : model.destroyedUntold) {
    const auto found = living.find(number);
    if (found == living.end()) {
      continue;
    }
    // Where it was destroyed is not known, so no copy of it is judged.
    candidates.erase(number);
    found->second.life.untold = true;
    destroy(found, rowAt, rowCount - 1);
  }
}

void RunAnalysis::beginUntold(const Model &model, std::size_t row) {
  for (const std::size_t index : model.builtUntold) {
    const Record &record = model.records[index];
    StringLife life;
    life.number = record.object;
    life.built = rowAt;
    life.chartBuilt = row;
    life.builtUntold = true;
    life.first = life.last = Chars{record.chars, record.count};
    // No line of its own built it: no event, and no statement.
    begin(std::move(life), kNone, record.member, Event());
  }
}

void RunAnalysis::begin(StringLife life, std::size_t statement, Member builtBy,
                        const Event &event) {
  // Each String takes the lowest column free when it is built.
  Alive built;
  built.life = std::move(life);
  if (freeColumns.empty()) {
    built.life.column = columnCount++;
  } else {
    built.life.column = *freeColumns.begin();
    freeColumns.erase(freeColumns.begin());
  }
  built.builtStatement = statement;
  built.builtBy = builtBy;
  if (told.built) {
    told.built(built.life, event);
  }
  living[built.life.number] = std::move(built);
}

void RunAnalysis::traceLife(const Model &model, const Event &event,
                            std::size_t index) {
  if (!model.charted(event) || event.self == 0) {
    return;
  }
  if (event.otherRole() == Role::movedFrom && event.other != event.self) {
    const auto source = living.find(event.other);
    if (source != living.end()) {
      source->second.life.last = Chars{}; // a move leaves it empty
    }
  }
  if (event.selfRole() == Role::built) {
    StringLife life;
    life.number = event.self;
    life.built = index;
    life.chartBuilt = rowCount;
    life.first = life.last = event.after;
    begin(std::move(life), event.statement, event.member, event);
    return;
  }
  const auto found = living.find(event.self);
  if (found == living.end()) {
    return;
  }
  StringLife &life = found->second.life;
  life.last = event.after;
  if (event.selfRole() == Role::destroyed) {
    destroy(found, index, rowCount);
  }
}

void RunAnalysis::destroy(Living::iterator found, std::size_t index,
                          std::size_t row) {
  StringLife &life = found->second.life;
  life.destroyed = true;
  life.ended = index;
  life.chartEnded = row;
  freeColumns.insert(life.column);
  if (told.ended) {
    told.ended(life);
  }
  living.erase(found);
}

void RunAnalysis::watchCopy(const Model &model, const Event &event,
                            std::size_t index) {
  if (model.charted(event) && event.otherRole() == Role::copiedFrom &&
      event.other != 0 && event.other != event.self &&
      event.statement != kNone) {
    const auto source = living.find(event.other);
    // A MovableString is copied from a temporary only by its operator+,
    // which copies its working object on purpose: no move of the
    // program's would avoid that.
    const bool ownCopy = event.type == Type::movableString &&
                         source != living.end() &&
                         source->second.builtBy == Member::length_constructor;
    if (source != living.end() && !ownCopy &&
        samePlace(model, source->second.builtStatement, event.statement)) {
      candidates[event.other].push_back({index, event});
    }
  }
}

void RunAnalysis::judgeCopies(const Model &model, const Event &event,
                              bool folded) {
  if (candidates.empty() || !model.charted(event)) {
    return;
  }
  for (const unsigned long long number : {event.self, event.other}) {
    const auto found = candidates.find(number);
    if (number == 0 || found == candidates.end()) {
      continue;
    }
    // The source's destruction judges its copies; any other use before it
    // shows the source was needed, but for the copy's own reads of it.
    const bool destroys = !folded && number == event.self &&
                          event.selfRole() == Role::destroyed &&
                          living.count(number) > 0;
    auto &waiting = found->second;
    for (auto candidate = waiting.begin(); candidate != waiting.end();) {
      if (folded && candidate->index == rowAt) {
        ++candidate;
        continue;
      }
      if (destroys &&
          samePlace(model, event.statement, candidate->event.statement) &&
          told.avoidable) {
        told.avoidable(candidate->index, candidate->event);
      }
      candidate = waiting.erase(candidate);
    }
    if (waiting.empty()) {
      candidates.erase(found);
    }
  }
}

void RunAnalysis::finish(std::size_t lastIndex) {
  candidates.clear(); // sources never destroyed: no copy of theirs judged
  leftOpen = !living.empty();
  for (auto &entry : living) {
    StringLife &life = entry.second.life;
    life.ended = lastIndex;
    life.chartEnded = rowCount == 0 ? 0 : rowCount - 1;
    if (told.ended) {
      told.ended(life);
    }
  }
  living.clear();
}

} // namespace viewer
