// Which process wrote a line of records, as the viewer tells processes
// apart: two copies of the library under one pid (a program and a plugin
// linked to the static library, or a program and the one it exec'd) each
// number their Strings and modules from 1, so each is a process of its own.
#ifndef TRACED_STRING_VIEWER_PROCESSKEYS_H
#define TRACED_STRING_VIEWER_PROCESSKEYS_H

#include <map>
#include <utility>

namespace viewer {

/// The pid that the system gave the process whose lines carry \p key.
constexpr unsigned long long systemPidOf(unsigned long long key) {
  return key & 0xFFFFFFFFULL;
}

/// Gives each copy of the library that wrote records its own process key.
class ProcessKeys {
public:
  /// The key of the lines written under \p pid by the copy numbered
  /// \p recorder: the pid itself for the first copy met under that pid,
  /// and for the n-th after it, the pid plus n times 2^32, above any pid.
  unsigned long long keyOf(unsigned long long pid, unsigned long long recorder);

private:
  std::map<std::pair<unsigned long long, unsigned long long>,
           unsigned long long>
      keys;
  std::map<unsigned long long, unsigned long long> copiesOf; ///< by pid
};

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PROCESSKEYS_H
