/*
 * Answers from a model's stored lives and counts, without walking its events.
 */
#include "model/Model.h"

namespace viewer {

bool StringLife::shortLived() const {
  // Built at row 3, a String destroyed at row 7 counts, at row 8 not.
  return destroyed && chartEnded - chartBuilt <= kShortLife;
}

bool builtNoString(const Model &model) {
  return model.counts.built == 0 && model.counts.traceLines == 0;
}

const StringLife *Model::life(unsigned long long number) const {
  const auto found = strings.find(number);
  return found == strings.end() ? nullptr : &found->second;
}

} // namespace viewer
