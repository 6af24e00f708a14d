// The stretch of a record's making during which its thread does nothing
// else: it cannot be cancelled, a record asked for on it meanwhile is
// refused, and, for a record appended with a system call, no signal
// handler runs on it.
#ifndef TRACED_STRING_RECORDS_RECORDINGSECTION_H
#define TRACED_STRING_RECORDS_RECORDINGSECTION_H

#include <cstdint>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace traced_string::records {

/// A local of the function that begins a section, which marks its frame:
/// the section writes its own number there, so that the frame can be told
/// live (the number still there) from gone (left by a jump, the stack
/// since used again).
using SectionMark = volatile std::uint64_t;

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
  /// Begins the section in the function whose frame \p mark lies in, and
  /// writes the section's number to it; a section left by a jump (see
  /// leftByJump) is taken over, the thread's cancellation state it saved
  /// with it.
  RecordingSection(SectionMark *mark, bool holdSignals);
  ~RecordingSection();
  RecordingSection(const RecordingSection &) = delete;
  RecordingSection &operator=(const RecordingSection &) = delete;

  /// Whether the calling thread is inside a section already: a record
  /// asked for now, by a signal's handler or by an allocation the record
  /// makes, would re-enter the one being made.
  static bool entered();

  /// Whether the calling thread's section, entered() though it is, was
  /// left for good by a handler's jump (siglongjmp), so that nothing of it
  /// runs any more; \p mark is the mark of the frame of a record asked for
  /// now. A section still running lies below its own frame, and so does
  /// all it calls and any handler that interrupts it on the same stack:
  /// its frame is gone where \p mark lies above it, or where the stack
  /// since used again no longer holds its mark. False wherever that cannot
  /// be told (a frame on a stack of its own), and the section is taken to
  /// be still running.
  static bool leftByJump(const SectionMark *mark);

  /// The calling thread's section as the holder of the records' lock:
  /// where the thread keeps it, and its number's low bits in the top 16
  /// bits, never 0 there. 0 outside a section.
  static std::uint64_t holder();

  /// The holder that the section taken over from a jump was, where this
  /// one took one over (see leftByJump); 0 otherwise.
  static std::uint64_t holderTakenOver();

  /// Whether the section that \p holder names, on whichever thread, was
  /// left for good by a handler's jump: its thread has ended or begun
  /// another section, its mark no longer holds its number (its frame gone
  /// and the stack since used again), or the thread waits in a system call
  /// from a frame above the section's. False wherever that cannot be told,
  /// and for a holder that names no section. Makes system calls.
  static bool leftForGood(std::uint64_t holder);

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
