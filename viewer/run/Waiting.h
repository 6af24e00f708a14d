// How a process ended, and waiting for it to end.
#ifndef TRACED_STRING_VIEWER_WAITING_H
#define TRACED_STRING_VIEWER_WAITING_H

#include <string>
#include <sys/types.h>

namespace viewer {

/// How a program ended.
struct Ending {
  bool signalled = false;
  int code = 0; ///< the exit status, or the signal's number

  /// The status a shell reports: the exit status, or 128 + the signal.
  int shellStatus() const { return signalled ? 128 + code : code; }
  /// "exit status 0", "killed by signal 6 (Aborted)".
  std::string describe() const;
};

/// Waits for \p pid to end, retrying when a signal interrupts, or only
/// looks whether it has if \p block is false. Returns 1 if it has ended
/// (\p ending then says how), 0 if it runs on, -1 if the wait failed (errno
/// says why), so that a failed wait is never taken for an exit status.
int waitFor(pid_t pid, bool block, Ending &ending);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_WAITING_H
