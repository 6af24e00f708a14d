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

} // namespace

void record(const Call &call) noexcept {
  // Re-entered from the thread that is making a record, the lock it holds
  // could never be taken: the record is left out, and counted by its seq.
  if (RecordingSection::entered()) {
    Recorder::skip();
    return;
  }
  const RecordingSection section;
  // Made once, by the first trace line; a function-local static is as
  // safe across threads as std::call_once and costs the program less.
  static const bool started = (start(), true);
  static_cast<void>(started);
  if (state.load(std::memory_order_acquire) == State::on) {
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
