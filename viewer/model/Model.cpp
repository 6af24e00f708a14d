#include "model/Model.h"

#include <algorithm>

namespace viewer {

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

bool builtNoString(const Model &model) {
  return model.counts.built == 0 && model.counts.traceLines == 0;
}

const StringLife *Model::life(unsigned long long number) const {
  const auto found = strings.find(number);
  return found == strings.end() ? nullptr : &found->second;
}

} // namespace viewer
