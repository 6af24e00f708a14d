#include "compare/Alignment.h"

#include <dtl/dtl.hpp>

#include <numeric>

namespace viewer {

namespace {

/// Compares elements as dtl asks, through a function.
class Alike : public dtl::Compare<std::size_t> {
public:
  explicit Alike(const std::function<bool(std::size_t, std::size_t)> *same)
      : alike(same) {}
  bool impl(const std::size_t &first, const std::size_t &second) const override {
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

// dtl finds the shortest edit (Myers' O(NP) algorithm), in time that grows
// with the sequences' length times the number of differences.

std::vector<AlignedPair> align(const std::vector<std::uint64_t> &first,
                               const std::vector<std::uint64_t> &second) {
  dtl::Diff<std::uint64_t, std::vector<std::uint64_t>> diff(first, second,
                                                           true);
  return stepsOf(diff);
}

std::vector<AlignedPair>
align(std::size_t firstSize, std::size_t secondSize,
      const std::function<bool(std::size_t, std::size_t)> &alike) {
  dtl::Diff<std::size_t, std::vector<std::size_t>, Alike> diff(
      indices(firstSize), indices(secondSize), true, Alike(&alike));
  return stepsOf(diff);
}

} // namespace viewer
