#include "records/Recorder.h"

#include "records/Complaint.h"
#include "records/RecordsFile.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace traced_string::records {

namespace {

long processId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<long>(getpid());
#endif
}

} // namespace

std::atomic<unsigned long long> Recorder::lastSeq{0};

Recorder::Recorder(std::string file, int descriptor)
    : path(std::move(file)), fd(descriptor), pid(processId()) {
  line.reserve(4096);
}

void Recorder::write(const Call &call) noexcept {
  const Locked locked(lock);
  if (state.load(std::memory_order_relaxed) != State::on) {
    return;
  }
  try {
    // A step learnt for a return address holds as long as the code there
    // stays; every module holding a frame of this stack was loaded before
    // this call began, so a change seen now is a change seen in time.
    if (modules.changed()) {
      walker.forget();
    }
    stack = Stack{};
    walker.walk(call.caller, stack,
                learntSteps.load(std::memory_order_relaxed));
    line.clear();
    resolve();
    RecordNumbers recordNumbers;
    recordNumbers.object = numbers.numberOf(call);
    if (call.other != nullptr) {
      recordNumbers.other = numbers.lookUp(call.other);
    }
    recordNumbers.pid = pid;
    // Taken last: a record left out while this one was made, whose trace
    // line came first, keeps the seq before it.
    recordNumbers.seq = lastSeq.fetch_add(1, std::memory_order_relaxed) + 1;
    appendRecord(line, call, recordNumbers, resolved, modules);
  } catch (const std::bad_alloc &) {
    // Stop recording rather than let a record change what the program does.
    stop(ENOMEM);
    return;
  }
  if (!(mapping.active() ? mapping.append(line) : writeOnce(fd, line))) {
    const int error = errno;
    stop(error);
  }
}

void Recorder::stop(int error) noexcept {
  complain(path, error);
  state.store(State::off, std::memory_order_relaxed);
}

void Recorder::afterForkInChild() {
  pid = processId();
  modules.forgetIds();
  lock.unlock();
}

#if defined(__GLIBC__)
void Recorder::resolve() {
  resolved.depth = 0;
  for (std::size_t i = 0; i < stack.depth; ++i) {
    Module *module = modules.find(stack.frames[i]);
    if (module != nullptr) {
      if (module->id == 0) {
        modules.number(*module);
        appendModuleLine(line, pid, module->id, module->path);
      }
      Frame &frame = resolved.frames[resolved.depth++];
      frame.module = module->id;
      frame.address = stack.frames[i] - module->bias;
      frame.index = i;
    }
  }
}
#else
void Recorder::resolve() {}
#endif

} // namespace traced_string::records
