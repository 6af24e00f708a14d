#include "compare/Alignment.h"

#include <dtl/dtl.hpp>

#include <algorithm>

namespace viewer {

std::vector<AlignedPair> align(const std::vector<std::uint64_t> &first,
                               const std::vector<std::uint64_t> &second) {
  // dtl finds the shortest edit (Myers' O(NP) algorithm), in time that
  // grows with the sequences' length times the number of differences.
  dtl::Diff<std::uint64_t, std::vector<std::uint64_t>> diff(first, second,
                                                           true);
  diff.compose();
  std::vector<AlignedPair> steps;
  steps.reserve(std::max(first.size(), second.size()));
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

} // namespace viewer
