#include "model/Analyses.h"

#include <set>

namespace viewer {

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

namespace {

/// Folds each subscript that folds into the chart row before it, and lists
/// the events the charts show.
void foldSubscripts(Model &model) {
  for (std::size_t i = 0; i < model.events.size(); ++i) {
    Event &event = model.events[i];
    if (!model.chartEvents.empty() &&
        foldsInto(event, model.events[model.chartEvents.back()])) {
      event.foldedInto = model.chartEvents.back();
      fold(event, model.events[event.foldedInto]);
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
    if (event.selfRole() == Role::destroyed) {
      life.destroyed = true;
      life.ended = i;
      life.chartEnded = row;
      freeColumns.insert(life.column);
    }
  }
}

} // namespace

void analyseRun(Model &model) {
  foldSubscripts(model);
  traceLives(model);
}

} // namespace viewer
