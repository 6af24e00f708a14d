// How a process ended, and waiting for it to end.
#ifndef TRACED_STRING_VIEWER_WAITING_H
#define TRACED_STRING_VIEWER_WAITING_H

#include <sys/types.h>

namespace viewer {

/// How a program ended.
struct Ending {
  bool signalled = false;
  int code = 0; ///< the exit status, or the signal's number

  /// The status a shell reports: the exit status, or 128 + the signal.
  /// (What the views call it is endingText(), in Wording.)
  int shellStatus() const { return signalled ? 128 + code : code; }
};

/// What waiting for a process found.
struct Waited {
  enum class State {
    ended,   ///< it ended: \ref ending says how
    stopped, ///< it stopped: \ref stopSignal says by which signal
    running, ///< it runs on
    failed,  ///< the wait failed: errno says why
  };
  State state = State::failed;
  Ending ending;
  int stopSignal = 0;
};

/// Waits for \p pid to end, retrying when a signal interrupts; or, if \p
/// block is false, only looks whether it has ended or stopped since the last
/// look. A failed wait is told as such, never taken for an exit status.
Waited waitFor(pid_t pid, bool block);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_WAITING_H
