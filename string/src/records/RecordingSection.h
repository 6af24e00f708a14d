// The stretch of a record's making during which its thread does nothing
// else: it cannot be cancelled, a record asked for on it meanwhile is
// refused, and, for a record appended with a system call, no signal
// handler runs on it.
#ifndef TRACED_STRING_RECORDS_RECORDINGSECTION_H
#define TRACED_STRING_RECORDS_RECORDINGSECTION_H

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace traced_string::records {

/// While it lives, the calling thread makes its record undisturbed.
///
/// A request to cancel the thread waits: opening and writing the records
/// file are cancellation points, and a thread must not end inside a record,
/// with the lock held, where it would not have ended without records. It
/// acts at the thread's next cancellation point.
///
/// With \p holdSignals, a handler of a signal that arrives meanwhile runs
/// once the section ends, so it never finds the records' lock held by the
/// very thread it runs on, and never jumps out of a record half made; only
/// the signals of a fault on the thread itself (SIGSEGV, SIGBUS, SIGFPE,
/// SIGILL, SIGTRAP, SIGSYS) cannot wait. That takes two system calls, as
/// long as a record appended takes; a record written through the mapping
/// takes a tenth of that, so it holds signals back only around its rare
/// steps (see SignalsHeld), and a handler may run inside it, or jump out.
class RecordingSection {
public:
  /// Begins the section in the function whose frame is \p frame; a
  /// section left by a jump (see leftByJump) is taken over, the thread's
  /// cancellation state it saved with it.
  RecordingSection(const void *frame, bool holdSignals);
  ~RecordingSection();
  RecordingSection(const RecordingSection &) = delete;
  RecordingSection &operator=(const RecordingSection &) = delete;

  /// Whether the calling thread is inside a section already: a record
  /// asked for now, by a signal's handler or by an allocation the record
  /// makes, would re-enter the one being made.
  static bool entered();

  /// Whether the calling thread's section, entered() though it is, was
  /// left for good by a handler's jump (siglongjmp): \p frame, the frame
  /// of a record asked for now, lies on the thread's stack above where any
  /// handler interrupting the section could run, so that nothing of it
  /// runs any more. False wherever that cannot be told (a frame on a stack
  /// of its own, or far below the section's), and the section is taken to
  /// be still running.
  static bool leftByJump(const void *frame);

private:
#if !defined(_WIN32)
  sigset_t savedSignals{};
  bool holding;
#endif
};

/// While it lives, the thread's signals wait, but those of a fault, as
/// in a RecordingSection that holds signals: around the rare steps of a
/// record written through the mapping that must not be left half done
/// (reading the module table, describing a module, learning steps from the
/// unwinder), and that take far longer than the two system calls.
class SignalsHeld {
public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
#if !defined(_WIN32)
  sigset_t savedSignals{};
#endif
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDINGSECTION_H
