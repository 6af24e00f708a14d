// The stretch of a record's making during which its thread does nothing
// else: no signal handler runs on it, it cannot be cancelled, and a record
// asked for on it meanwhile is refused.
#ifndef TRACED_STRING_RECORDS_RECORDINGSECTION_H
#define TRACED_STRING_RECORDS_RECORDINGSECTION_H

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace traced_string::records {

/// While it lives, the calling thread writes its record undisturbed. A
/// handler of a signal that arrives meanwhile runs once the section ends,
/// so it never finds the records' lock held by the very thread it runs on,
/// and never jumps out of a record half made; only the signals of a fault
/// on the thread itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS)
/// cannot wait. A request to cancel the thread waits too: opening and
/// writing the records file are cancellation points, and a thread must not
/// end inside a record, with the lock held, where it would not have ended
/// without records. It acts at the thread's next cancellation point.
class RecordingSection {
public:
  RecordingSection();
  ~RecordingSection();
  RecordingSection(const RecordingSection &) = delete;
  RecordingSection &operator=(const RecordingSection &) = delete;

  /// Whether the calling thread is inside a section already: a record
  /// asked for now, by a fault's handler or by an allocation the record
  /// makes, would re-enter the one being made.
  static bool entered();

private:
#if !defined(_WIN32)
  sigset_t savedSignals{};
  int savedCancelState = 0;
#endif
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDINGSECTION_H
