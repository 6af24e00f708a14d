// The argument and environment vectors that exec and posix_spawn take.
#ifndef TRACED_STRING_VIEWER_ARGUMENTVECTOR_H
#define TRACED_STRING_VIEWER_ARGUMENTVECTOR_H

#include <algorithm>
#include <string>
#include <vector>

namespace viewer {

/// Pointers into \p strings, which must outlive them, ending in a null
/// pointer.
inline std::vector<char *> pointersTo(std::vector<std::string> &strings) {
  std::vector<char *> pointers(strings.size() + 1, nullptr);
  std::transform(strings.begin(), strings.end(), pointers.begin(),
                 [](std::string &s) { return s.data(); });
  return pointers;
}

} // namespace viewer

#endif // TRACED_STRING_VIEWER_ARGUMENTVECTOR_H
