#include "RunRecords.h"

#include "records/Complaint.h"
#include "records/Recorder.h"
#include "records/RecordingSection.h"
#include "records/RecordsFile.h"

#include <cerrno>
#include <new>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace traced_string::records {

std::atomic<State> state{State::unknown};
std::atomic<bool> learntSteps{true};

namespace {

Recorder *recorder = nullptr;

void start() {
  const char *path = recordsPath();
  if (path == nullptr || *path == '\0') {
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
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
    recorder = new Recorder(path, fd);
  } catch (const std::bad_alloc &) {
    complain(path, ENOMEM);
    closeRecords(fd);
    state.store(State::off, std::memory_order_relaxed);
    return;
  }
  if (mapped && !recorder->mapFile()) {
    recorder->stop(errno);
    return;
  }
#if !defined(_WIN32)
  pthread_atfork([] { recorder->beforeFork(); },
                 [] { recorder->afterForkInParent(); },
                 [] { recorder->afterForkInChild(); });
#endif
  state.store(State::on, std::memory_order_release);
}

/// Reads the environment and opens the records file, once, the thread's
/// signals held back meanwhile.
void startOnce(SectionMark *mark) {
  const RecordingSection section(mark, true);
  // Made once, by the first trace line; a function-local static is as
  // safe across threads as std::call_once and costs the program less.
  static const bool started = (start(), true);
  static_cast<void>(started);
}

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
        recorder->mapped()) {
      recorder->defer(call);
    } else {
      Recorder::skip();
    }
    return;
  }
  if (state.load(std::memory_order_acquire) == State::unknown) {
    startOnce(frame);
  }
  if (state.load(std::memory_order_acquire) == State::on) {
    const RecordingSection section(frame, !recorder->mapped());
    recorder->write(call);
  }
}

WalkCounts walkCounts() {
  // The recorder is made before the state leaves unknown.
  if (state.load(std::memory_order_acquire) == State::unknown ||
      recorder == nullptr) {
    return {};
  }
  return recorder->walkCounts();
}

} // namespace traced_string::records
