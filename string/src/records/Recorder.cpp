#include "records/Recorder.h"

#include "records/Complaint.h"
#include "records/DeferredCalls.h"
#include "records/RecorderNumber.h"
#include "records/RecordsFile.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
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

/// The calling thread's system number, asked for once for each thread.
thread_local long threadOfRecords = 0;

/// The system's number for the calling thread (the process's own for its
/// first thread); 0 where there is none to give.
long threadId() {
#if defined(__linux__)
  if (threadOfRecords == 0) {
    threadOfRecords = static_cast<long>(gettid());
  }
  return threadOfRecords;
#else
  return 0;
#endif
}

} // namespace

std::atomic<unsigned long long> Recorder::lastSeq{0};

Recorder::Recorder(std::string filePath, int descriptor)
    : path(std::move(filePath)), fd(descriptor), file(identityOf(descriptor)),
      pid(processId()), recorder(recorderNumber()),
      process(processFields(pid, recorder)) {}

void Recorder::holdSignals(std::optional<SignalsHeld> &held) const {
  if (mapped() && !held) {
    held.emplace();
  }
}

bool Recorder::abandoned(Lock::Holder holder) const {
  // A record left while it changed the table of String numbers may have
  // left the table half changed: it is waited for, not taken over.
  return !numbering.load(std::memory_order_relaxed) &&
         RecordingSection::leftForGood(holder);
}

void Recorder::lockForSection() {
  const Lock::Holder holder = RecordingSection::holder();
  if (lock.heldBy(holder)) {
    return; // a handler inside this very record
  }
  const Lock::Holder before = RecordingSection::holderTakenOver();
  if (before != 0 && lock.retake(before, holder)) {
    return;
  }
  lock.lock(holder, [this](Lock::Holder other) { return abandoned(other); });
}

void Recorder::write(const Call &call) noexcept {
  lockForSection();
  // Written through the mapping, a record holds the thread's signals back
  // only around its rare steps, which must not be left half done.
  std::optional<SignalsHeld> held;
  if (writeOne(call, nullptr, held) && mapped()) {
    deferredCalls().drain([&](const DeferredCall &deferred) {
      writeOne(deferred.call, &deferred, held);
    });
  }
  lock.unlock();
}

void Recorder::writeKeptCallsAtExit() noexcept {
  if (numbering.load(std::memory_order_relaxed) || deferredCalls().empty()) {
    return;
  }
  lockForSection();
  std::optional<SignalsHeld> held;
  deferredCalls().drain([&](const DeferredCall &deferred) {
    writeOne(deferred.call, &deferred, held);
  });
  lock.unlock();
}

void Recorder::defer(const Call &call) noexcept {
  DeferredCall *const deferred = deferredCalls().place();
  if (deferred == nullptr) {
    skip();
    return;
  }
  deferred->call = call;
  deferred->count = call.chars.size();
  deferred->otherCount = call.otherChars.size();
  deferred->call.chars = {deferred->chars,
                          call.chars.copy(deferred->chars, kCharsKept)};
  deferred->call.otherChars = {
      deferred->otherChars,
      call.otherChars.copy(deferred->otherChars, kCharsKept)};
  deferred->kept.store(true, std::memory_order_release);
}

// The steps of writeOne, defined inline before it, their one caller, so that
// an optimised build makes them part of it: the walk then starts in
// writeOne's own frame, and a record costs no more instructions than when
// they were one function.
inline Walked Recorder::walkAndResolve(const Call &call,
                                       const DeferredCall *deferred,
                                       std::optional<SignalsHeld> &held) {
  const bool learnt = learntSteps.load(std::memory_order_relaxed);
  Walked walked = Walked::nothing;
  bool unwound = false;
  // First with what is kept of each frame, which holds while its module
  // stays loaded; else once more, the module table read again where it
  // changed. The unwinder walks only where signals are held. The walk is
  // called from this one place, whose return address starts the steps
  // learnt.
  for (bool tableRead = false;;) {
    if (deferred != nullptr) {
      // The stack is the caller alone: walking it means passing the
      // signal's frame, which only the unwinder can, and the unwinder is
      // not safe in a signal handler.
      stack.clear();
      if (deferred->call.caller != nullptr) {
        stack.push(reinterpret_cast<std::uintptr_t>( // NOLINT
            deferred->call.caller));
      }
    } else {
      stack.clear();
      walked = walker.walk(call.caller, stack, learnt,
                           !mapped() || held.has_value());
      unwound = unwound || walked == Walked::unwound;
    }
    if (walked != Walked::unfinished) {
      if (tableRead) {
        resolve();
        break;
      }
      if (resolveKnown()) {
        break;
      }
    }
    holdSignals(held);
    tableRead = true;
    // Every module holding a frame of this stack was loaded before this
    // call began, so a change seen now is a change seen in time.
    if (modules.changed()) {
      walker.forget();
      frames.forget();
      stacks.forget();
    }
  }
  return unwound ? Walked::unwound : walked;
}

inline RecordNumbers Recorder::numbersOf(const Call &call,
                                         const DeferredCall *deferred) {
  RecordNumbers recordNumbers;
  // Constructors and the destructor change the table; the others only
  // look in it.
  const bool changes =
      isConstructor(call.member) || call.member == Member::destructor;
  numbering.store(changes, std::memory_order_relaxed);
  recordNumbers.object = numbers.numberOf(call);
  if (call.other != nullptr) {
    recordNumbers.other = numbers.lookUp(call.other);
  }
  numbering.store(false, std::memory_order_relaxed);
  recordNumbers.process = &process;
  const long thread = threadId();
  if (thread != threadWritten) {
    // Marked made for no thread while it changes, so that a record left
    // by a signal handler's jump half way leaves no field half made.
    threadWritten = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    threadText = threadField(thread);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    threadWritten = thread;
  }
  recordNumbers.thread = threadWritten != 0 ? &threadText : nullptr;
  recordNumbers.count =
      deferred != nullptr ? deferred->count : call.chars.size();
  recordNumbers.otherCount =
      deferred != nullptr ? deferred->otherCount : call.otherChars.size();
  // Taken last: a record left out while this one was made, whose trace
  // line came first, keeps the seq before it.
  recordNumbers.seq = lastSeq.fetch_add(1, std::memory_order_relaxed) + 1;
  return recordNumbers;
}

bool Recorder::writeOne(const Call &call, const DeferredCall *deferred,
                        std::optional<SignalsHeld> &held) noexcept {
  if (state.load(std::memory_order_relaxed) != State::on) {
    return false;
  }
  try {
    line.clear();
    walker.count(walkAndResolve(call, deferred, held));
    appendRecord(line, call, numbersOf(call, deferred), *written, modules);
  } catch (const std::bad_alloc &) {
    // Stop recording rather than let a record change what the program does.
    stop(ENOMEM);
    return false;
  }
  return writeLines();
}

bool Recorder::writeLines() noexcept {
  if (childNotStarted) {
    childNotStarted = false;
    becomeChild();
    return true;
  }
  if (mapping.active()) {
    if (mapping.append(line.view())) {
      return true;
    }
    if (!mapping.problem().empty()) {
      stop(mapping.problem());
      return false;
    }
  } else {
    if (!stillNames(fd, file)) {
      stop(kDescriptorTaken);
      return false;
    }
    if (writeOnce(fd, line.view())) {
      return true;
    }
  }
  const int error = errno;
  stop(error);
  return false;
}

void Recorder::stop(int error) noexcept {
  complain(path, error);
  state.store(State::off, std::memory_order_relaxed);
}

void Recorder::stop(std::string_view reason) noexcept {
  complain(path, reason);
  state.store(State::off, std::memory_order_relaxed);
}

void Recorder::beforeFork() {
  forkedInsideARecord = lock.heldBy(RecordingSection::holder());
  if (!forkedInsideARecord) {
    lock.lock(Lock::thisThread(),
              [this](Lock::Holder other) { return abandoned(other); });
  }
}

void Recorder::afterForkInParent() {
  if (!forkedInsideARecord) {
    lock.unlock();
  }
}

void Recorder::afterForkInChild() {
  if (forkedInsideARecord) {
    // The record being made uses the module table still.
    childNotStarted = true;
    return;
  }
  becomeChild();
  lock.unlock();
}

void Recorder::becomeChild() {
  pid = processId();
  process = processFields(pid, recorder);
  threadOfRecords = 0; // the child's one thread is another

  modules.forgetIds();
  frames.forget();
  stacks.forget();
}

#if defined(__GLIBC__)
bool Recorder::resolveKnownStack() {
  const KnownStack *known = stacks.find(stack);
  if (known == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < known->moduleCount; ++i) {
    const Module *module = modules.withId(known->modules[i].module);
    if (module == nullptr ||
        (!module->staysLoaded &&
         !stillLoadedAt(module->identity, known->modules[i].pc))) {
      return false;
    }
  }
  written = &known->resolved;
  return true;
}

bool Recorder::resolveKnown() {
  if (resolveKnownStack()) {
    return true;
  }
  written = &resolved;
  resolved.depth = 0;
  // A bit for each module id below 64 found still loaded by this record.
  std::uint64_t stillLoaded = 0;
  for (std::size_t i = 0; i < stack.depth; ++i) {
    const std::uintptr_t pc = stack.frames[i];
    if (pc == 0) {
      continue; // the outermost frame's, as the unwinder gives it: no code
    }
    const Frame *known = frames.find(pc);
    if (known == nullptr) {
      return false;
    }
    const std::uint64_t bit = known->module < 64 ? 1ULL << known->module : 0;
    if ((stillLoaded & bit) == 0) {
      const Module *module = modules.withId(known->module);
      if (module == nullptr ||
          (!module->staysLoaded && !stillLoadedAt(module->identity, pc))) {
        return false;
      }
      stillLoaded |= bit;
    }
    Frame &frame = resolved.frames[resolved.depth++];
    frame = *known;
    frame.index = i;
  }
  stacks.keep(stack, resolved, modules);
  return true;
}

void Recorder::resolve() {
  written = &resolved;
  resolved.depth = 0;
  for (std::size_t i = 0; i < stack.depth; ++i) {
    const std::uintptr_t pc = stack.frames[i];
    Frame &frame = resolved.frames[resolved.depth];
    if (const Frame *known = frames.find(pc)) {
      frame = *known;
    } else {
      Module *module = modules.find(pc);
      if (module == nullptr) {
        continue;
      }
      if (module->id == 0) {
        // A module numbered must be described before any record names it.
        modules.number(*module);
        appendModuleLine(line, process, module->id, module->path);
      }
      frame.module = module->id;
      frame.address = pc - module->bias;
      makeText(frame);
      frames.keep(pc, frame);
    }
    frame.index = i;
    ++resolved.depth;
  }
  stacks.keep(stack, resolved, modules);
}
#else
bool Recorder::resolveKnown() { return true; }

void Recorder::resolve() {}
#endif

} // namespace traced_string::records
