// Aligning two sequences: which elements the two have in common, in order,
// and which only one of them has, as a diff of two files shows them.
#ifndef TRACED_STRING_VIEWER_ALIGNMENT_H
#define TRACED_STRING_VIEWER_ALIGNMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace viewer {

/// One step of an alignment: an element of both sequences, or of one.
struct AlignedPair {
  enum class Side : unsigned char { both, first, second };
  Side side = Side::both;
  std::size_t first = 0;  ///< the index in the first sequence, unless second
  std::size_t second = 0; ///< the index in the second sequence, unless first
};

/// The shortest edit from \p first to \p second, as the steps of both
/// sequences in order: a longest common subsequence, with each run of
/// elements only in the first before the run only in the second that
/// follows it. Elements are compared as numbers: give equal elements equal
/// keys.
std::vector<AlignedPair> align(const std::vector<std::uint64_t> &first,
                               const std::vector<std::uint64_t> &second);

/// The same, for sequences of \p firstSize and \p secondSize elements that
/// \p alike compares: alike(i, j) tells whether element i of the first is
/// element j of the second.
std::vector<AlignedPair>
align(std::size_t firstSize, std::size_t secondSize,
      const std::function<bool(std::size_t, std::size_t)> &alike);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ALIGNMENT_H
