#include "RunRecords.h"

#include "records/Complaint.h"
#include "records/Recorder.h"
#include "records/RecordingSection.h"
#include "records/RecordsFile.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace traced_string::records {

std::atomic<State> state{State::unknown};
std::atomic<bool> learntSteps{true};

namespace {

Recorder *theRecorder = nullptr;

/// Held while the records file is opened, and across a fork(), so that a
/// child never finds it held by a thread that fork() did not copy.
Lock starting;

/// At exit: where a signal's handler called exit() inside a record made
/// through the mapping, that record never ends, and the calls kept meanwhile
/// (the destructors of static Strings among them) are written now.
void writeKeptCallsAtExit() {
  if (state.load(std::memory_order_acquire) == State::on &&
      RecordingSection::entered()) {
    theRecorder->writeKeptCallsAtExit();
  }
}

void start(const char *path) {
  int fd = openMapped(path);
  const bool mapped = fd >= 0;
  if (!mapped) {
    fd = openForAppending(path);
  }
  if (fd < 0) {
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  try {
    theRecorder = new Recorder(path, fd);
  } catch (const std::bad_alloc &) {
    complain(path, ENOMEM);
    closeRecords(fd);
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  if (mapped && !theRecorder->mapFile()) {
    theRecorder->stop(errno);
    return;
  }
  if (mapped) {
    // Registered before any String's destructor, so that it runs after
    // every one of them.
    std::atexit(writeKeptCallsAtExit);
  }
  state.store(State::on, std::memory_order_release);
}

/// Reads the environment and, where it names a records file, opens it,
/// once, the thread's signals held back meanwhile. Without the variable,
/// nothing is held, taken or waited for.
void startOnce(SectionMark *mark) {
  const char *path = recordsPath();
  if (path == nullptr || *path == '\0') {
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  const RecordingSection section(mark, true);
  const Locked locked(starting);
  if (state.load(std::memory_order_acquire) == State::unknown) {
    start(path);
  }
}

#if !defined(_WIN32)
/// fork() copies the locks as they are: whoever holds one in the parent
/// would never release it in the child. So the forking thread holds them
/// across the fork, and releases them on both sides. Registered as the
/// library is loaded, before any thread can make the first record.
void beforeFork() {
  starting.lock(Lock::thisThread());
  if (state.load(std::memory_order_acquire) == State::on) {
    theRecorder->beforeFork();
  }
}

void afterForkInParent() {
  if (state.load(std::memory_order_acquire) == State::on) {
    theRecorder->afterForkInParent();
  }
  starting.unlock();
}

void afterForkInChild() {
  if (state.load(std::memory_order_acquire) == State::on) {
    theRecorder->afterForkInChild();
  }
  starting.unlock();
}

[[maybe_unused]] const int forkHandlers =
    pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
#endif

} // namespace

// Not instrumented by AddressSanitizer, which may give locals a frame of
// their own away from the thread's stack: `here` must lie on that stack.
#if defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
void record(const Call &call) noexcept {
  // Where this call's frame lies, and the mark of a section begun here: a
  // local of its own. (The frame's address as the compiler gives it would
  // keep a frame pointer, which learnt steps cannot take.)
  SectionMark here = 0;
  SectionMark *const frame = &here;
  // Re-entered from the thread that is making a record, the lock it holds
  // could never be taken. Through the mapping, where a signal handler may
  // run inside a record, the call is kept and written after that record;
  // appended, the record is left out, and counted by its seq. A record
  // left for good by a handler's jump is taken over instead.
  if (RecordingSection::entered() && !RecordingSection::leftByJump(frame)) {
    if (state.load(std::memory_order_acquire) == State::on &&
        theRecorder->mapped()) {
      theRecorder->defer(call);
    } else {
      Recorder::skip();
    }
    return;
  }
  if (state.load(std::memory_order_acquire) == State::unknown) {
    startOnce(frame);
  }
  if (state.load(std::memory_order_acquire) == State::on) {
    const RecordingSection section(frame, !theRecorder->mapped());
    theRecorder->write(call);
  }
}

WalkCounts walkCounts() {
  // The recorder is made before the state leaves unknown.
  if (state.load(std::memory_order_acquire) == State::unknown ||
      theRecorder == nullptr) {
    return {};
  }
  return theRecorder->walkCounts();
}

} // namespace traced_string::records
