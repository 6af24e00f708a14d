#include "records/RecordingSection.h"

#if !defined(_WIN32)
#include <initializer_list>
#include <pthread.h>
#endif

namespace traced_string::records {

namespace {

thread_local bool inside = false;

#if !defined(_WIN32)
/// Every signal but those of a fault on the thread itself.
sigset_t signalsThatWait() {
  sigset_t waiting;
  sigfillset(&waiting);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&waiting, fault);
  }
  return waiting;
}
#endif

} // namespace

bool RecordingSection::entered() { return inside; }

#if defined(_WIN32)

RecordingSection::RecordingSection() { inside = true; }

RecordingSection::~RecordingSection() { inside = false; }

#else

RecordingSection::RecordingSection() {
  static const sigset_t waiting = signalsThatWait();
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &savedCancelState);
  pthread_sigmask(SIG_BLOCK, &waiting, &savedSignals);
  inside = true;
}

RecordingSection::~RecordingSection() {
  inside = false;
  pthread_sigmask(SIG_SETMASK, &savedSignals, nullptr);
  pthread_setcancelstate(savedCancelState, nullptr);
}

#endif

} // namespace traced_string::records
