#include "compare/Alignment.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <numeric>

namespace viewer {

namespace {

/// Compares elements as dtl asks, through a function.
class Alike : public dtl::Compare<std::size_t> {
public:
  explicit Alike(const std::function<bool(std::size_t, std::size_t)> *same)
      : alike(same) {}
  bool impl(const std::size_t &first,
            const std::size_t &second) const override {
    return (*alike)(first, second);
  }

private:
  const std::function<bool(std::size_t, std::size_t)> *alike;
};

/// The steps of \p diff, composed.
template <typename Diff> std::vector<AlignedPair> stepsOf(Diff &diff) {
  diff.compose();
  std::vector<AlignedPair> steps;
  // dtl counts positions from 1.
  const auto index = [](long long position) {
    return static_cast<std::size_t>(position - 1);
  };
  for (const auto &element : diff.getSes().getSequence()) {
    const auto &info = element.second;
    switch (info.type) {
    case dtl::SES_COMMON:
      steps.push_back({AlignedPair::Side::both, index(info.beforeIdx),
                       index(info.afterIdx)});
      break;
    case dtl::SES_DELETE:
      steps.push_back({AlignedPair::Side::first, index(info.beforeIdx), 0});
      break;
    case dtl::SES_ADD:
      steps.push_back({AlignedPair::Side::second, 0, index(info.afterIdx)});
      break;
    default:
      break;
    }
  }
  return steps;
}

std::vector<std::size_t> indices(std::size_t size) {
  std::vector<std::size_t> all(size);
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

} // namespace

std::vector<AlignedPair> align(const std::vector<std::uint64_t> &first,
                               const std::vector<std::uint64_t> &second) {
  return align(first.size(), second.size(), [&](std::size_t i, std::size_t j) {
    return first[i] == second[j];
  });
}

std::vector<AlignedPair>
align(std::size_t firstSize, std::size_t secondSize,
      const std::function<bool(std::size_t, std::size_t)> &alike) {
  // The common start and end are found first, so that two sequences alike
  // but for a few elements, the usual case, cost little more than one
  // pass; dtl finds the shortest edit of the rest (Myers' O(NP)
  // algorithm), in time that grows with its length times the number of
  // differences.
  std::size_t start = 0;
  while (start < firstSize && start < secondSize && alike(start, start)) {
    ++start;
  }
  std::size_t end = 0;
  while (end < firstSize - start && end < secondSize - start &&
         alike(firstSize - 1 - end, secondSize - 1 - end)) {
    ++end;
  }
  std::vector<AlignedPair> steps;
  steps.reserve(std::max(firstSize, secondSize));
  for (std::size_t i = 0; i < start; ++i) {
    steps.push_back({AlignedPair::Side::both, i, i});
  }
  const std::size_t firstMiddle = firstSize - start - end;
  const std::size_t secondMiddle = secondSize - start - end;
  if (firstMiddle > 0 && secondMiddle > 0) {
    const std::function<bool(std::size_t, std::size_t)> middle =
        [&](std::size_t i, std::size_t j) {
          return alike(start + i, start + j);
        };
    dtl::Diff<std::size_t, std::vector<std::size_t>, Alike> diff(
        indices(firstMiddle), indices(secondMiddle), true, Alike(&middle));
    for (AlignedPair step : stepsOf(diff)) {
      step.first += start;
      step.second += start;
      steps.push_back(step);
    }
  } else {
    for (std::size_t i = 0; i < firstMiddle; ++i) {
      steps.push_back({AlignedPair::Side::first, start + i, 0});
    }
    for (std::size_t j = 0; j < secondMiddle; ++j) {
      steps.push_back({AlignedPair::Side::second, 0, start + j});
    }
  }
  for (std::size_t k = 0; k < end; ++k) {
    steps.push_back(
        {AlignedPair::Side::both, firstSize - end + k, secondSize - end + k});
  }
  return steps;
}

} // namespace viewer
