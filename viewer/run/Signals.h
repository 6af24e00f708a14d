// The signals the viewer catches while a program runs, and the ones it sets
// aside for good.
#ifndef TRACED_STRING_VIEWER_SIGNALS_H
#define TRACED_STRING_VIEWER_SIGNALS_H

#include <csignal>

namespace viewer {

/// The signals that end the viewer when it runs no program, and that reach
/// the program's process group while it runs one: SIGINT, SIGTERM, SIGHUP
/// and SIGQUIT.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// While at least one lives, the ending signals, SIGCHLD and SIGWINCH are
/// caught: each is noted and makes wakeDescriptor() readable, instead of
/// ending the viewer; an ending signal that was ignored when the first
/// instance was made stays ignored. Instances nest; the last one gone puts back
/// the dispositions the first one found. Throws std::system_error if the
/// handlers cannot be set.
class CaughtSignals {
public:
  CaughtSignals();
  ~CaughtSignals();
  CaughtSignals(const CaughtSignals &) = delete;
  CaughtSignals &operator=(const CaughtSignals &) = delete;

  /// Readable once one of the signals has arrived; takeArrived() empties it.
  static int wakeDescriptor();
  /// The signals that arrived since the last call, as a set of bits:
  /// bit N for signal N.
  static unsigned long long takeArrived();
  /// The first ending signal that arrived since the first instance was
  /// made, 0 if none did.
  static int firstEnding();
};

/// Ignores SIGPIPE, so that writing to a closed output fails instead of
/// ending the viewer before it removes its files, and gives SIGCHLD back its
/// default action: ignored, as it can be inherited, it would make every
/// wait for a program fail. Throws std::system_error if it cannot.
void setProcessSignals();

/// Whether the viewer's standard output is a pipe or socket whose reader
/// has gone: what a write to it would find.
bool outputClosed();

} // namespace viewer

#endif // TRACED_STRING_VIEWER_SIGNALS_H
