// The recorder: the open records file, the numbers of the Strings alive,
// the modules and the call stacks, and the lock that keeps each record
// whole and in order.
#ifndef TRACED_STRING_RECORDS_RECORDER_H
#define TRACED_STRING_RECORDS_RECORDER_H

#include "RunRecords.h"
#include "records/FrameTexts.h"
#include "records/Lock.h"
#include "records/MappedRecords.h"
#include "records/Modules.h"
#include "records/RecordLine.h"
#include "records/RecordingSection.h"
#include "records/StackTexts.h"
#include "records/StringNumbers.h"
#include "stack/StackWalk.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace traced_string::records {

struct DeferredCall;

/// Made at the first trace line of a run that records and never destroyed,
/// so that Strings destroyed during exit are still numbered.
class Recorder {
public:
  /// Writes to \p descriptor, the file opened at \p filePath.
  Recorder(std::string filePath, int descriptor);

  /// Writes through a shared mapping of the file from now on: it begins
  /// with the mapped layout's header. False, with errno set, if it cannot
  /// be mapped.
  bool mapFile() { return mapping.map(fd, file); }

  /// Whether the records go through the mapping rather than to appends.
  [[nodiscard]] bool mapped() const { return mapping.active(); }

  /// Writes the record of \p call with its call stack, after the lines
  /// describing the modules it names for the first time, all with one write
  /// call or in one slot of the mapping. The first write or allocation that
  /// fails is reported, and recording stops.
  void write(const Call &call) noexcept;

  /// Keeps \p call, asked for by a signal handler while its thread makes a
  /// record through the mapping, to be written once that record is, its
  /// stack the caller alone. Safe in a signal handler: it neither
  /// allocates nor takes a lock. Beyond DeferredCalls::kCapacity such
  /// calls, left out.
  void defer(const Call &call) noexcept;

  /// Leaves out a record: its seq is given to no record, so that a reader
  /// sees a gap where it would have been. May be called before a Recorder
  /// is made.
  static void skip() { lastSeq.fetch_add(1, std::memory_order_relaxed); }

  /// Writes the calls kept by a signal handler that calls exit() inside a
  /// record on this thread: that record will never end, and is left, unless
  /// it was numbering Strings, whose table it may have left half changed.
  void writeKeptCallsAtExit() noexcept;

  /// Reports \p error and turns recording off for the rest of the run.
  void stop(int error) noexcept;
  /// The same, for a failure the system gave no error for.
  void stop(std::string_view reason) noexcept;

  /// fork() copies the lock as it is: whoever holds it in the parent would
  /// never release it in the child. So the forking thread holds it across
  /// the fork, and releases it on both sides; where it holds it already, a
  /// signal's handler forking inside a record, it neither waits for it nor
  /// releases it.
  void beforeFork();
  void afterForkInParent();
  /// The child writes under its own pid, and describes its modules again;
  /// forked inside a record, from the end of that record, which is the
  /// parent's and is left out.
  void afterForkInChild();

  /// How many call stacks were walked each way.
  [[nodiscard]] WalkCounts walkCounts() const { return walker.counts(); }

private:
  /// Writes the record of \p call, one asked for now or, with \p deferred,
  /// one kept earlier, holding signals back in \p held for the rare steps:
  /// reading the module table, describing a module, walking with the
  /// unwinder.
  /// False once recording has stopped.
  bool writeOne(const Call &call, const DeferredCall *deferred,
                std::optional<SignalsHeld> &held) noexcept;

  /// Walks the stack of \p call, or takes the one kept with \p deferred,
  /// and resolves its frames into `resolved`: first from the frames kept;
  /// else, signals held in \p held, once more with the module table read
  /// again where it changed. Gives how the stack was walked.
  Walked walkAndResolve(const Call &call, const DeferredCall *deferred,
                        std::optional<SignalsHeld> &held);

  /// The numbers of the record of \p call (with \p deferred, one kept):
  /// its Strings', its counts, its process and thread, and last its seq.
  RecordNumbers numbersOf(const Call &call, const DeferredCall *deferred);

  /// Resolves the frames of the stack walked into `resolved` from the
  /// frames kept alone, each checked to lie in a module still loaded as it
  /// was, with neither a lock nor a system call. False, `resolved`
  /// unfinished, where a frame is not kept or its module may have changed.
  bool resolveKnown();

  /// Takes the stack walked, resolved, from the stacks kept, where it is
  /// one and each module it names is still loaded as it was, as the stack
  /// `written`. False otherwise.
  // cppcheck-suppress unusedPrivateFunction ; called with GNU's C library
  bool resolveKnownStack();

  /// Resolves the frames of the stack walked into `resolved`, leaving out
  /// those in no module, and appends the lines describing modules met for
  /// the first time. Reads the module table: the thread's signals are held.
  void resolve();

  /// Holds the thread's signals back in \p held from now until the record
  /// is written, where they are not held back already.
  void holdSignals(std::optional<SignalsHeld> &held) const;

  /// Writes the lines made into the records file; false, recording
  /// stopped, where it cannot, or where the descriptor no longer names it.
  bool writeLines() noexcept;

  /// Makes the recorder the child's: its pid, its modules described anew.
  void becomeChild();

  /// Takes the lock for the calling thread's record: where the thread
  /// holds it in this very record (a signal's handler inside it), as it
  /// is; where this record took over one left by a jump, back from that
  /// one; else waiting for its holder, or taking it over from a holder
  /// whose record a jump left for good (see abandoned).
  void lockForSection();

  /// Whether the record of \p holder, which holds the lock, was left for
  /// good by a jump out of a signal's handler, and may be taken over.
  [[nodiscard]] bool abandoned(Lock::Holder holder) const;

  std::string path;
  int fd;
  /// The file opened: a program that closes the descriptor may open one of
  /// its own under the same number.
  FileIdentity file;
  MappedRecords mapping;
  long pid;
  /// This copy of the library's number.
  std::uint32_t recorder;
  /// The pid and the number, as the fields of every line it writes.
  FieldsText process;
  /// The thread that made the record before, and its field: made again
  /// only for another thread.
  long threadWritten = 0;
  FieldsText threadText;
  Lock lock;
  /// Whether a record is changing the table of String numbers (a
  /// constructor's or a destructor's), which a
  /// handler interrupting it must not use, nor a thread taking its lock
  /// over once a jump left it.
  std::atomic<bool> numbering{false};
  /// Whether the thread forking held the lock already.
  bool forkedInsideARecord = false;
  /// Set in a child forked inside a record, until that record's end.
  bool childNotStarted = false;
  // What a record is made of, kept here rather than on the stack of the
  // thread that records, which may be small.
  /// The lines being written: enough room for any record but of a
  /// constructor called from a module whose path is thousands of bytes long.
  LineBuffer line{16384};
  Stack stack;
  ResolvedStack resolved;
  /// The stack the record gives: `resolved`, or one kept from before.
  const ResolvedStack *written = &resolved;
  Modules modules;
  FrameTexts frames;
  StackTexts stacks;
  StackWalker walker;
  StringNumbers numbers;
  /// The seq given last, in this process or the one it was forked from.
  static std::atomic<unsigned long long> lastSeq;
};

} // namespace traced_string::records

#endif // TRACED_STRING_RECORDS_RECORDER_H
