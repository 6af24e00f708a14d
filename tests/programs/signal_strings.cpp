// Reads a String's characters in a loop while SIGALRM, every 200
// microseconds, runs a handler that builds and destroys a String, once the
// loop has read twice since the last one that did. The trace
// goes to a buffer that discards it and takes no lock, so that the handler
// may write a trace line while the thread it interrupted is writing one:
// std::cout would take the C library's lock on standard output under
// libc++, even unsynchronised with stdio. Stops once 400 signals were
// handled, and says so on standard error: "handled 400".
//   handler   the handler runs on the thread's own stack
//   altstack  it runs on a stack of its own (sigaltstack)
//   longjmp   it ends with siglongjmp back into the loop
#include <traced_string/String.h>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

constexpr int kSignals = 400;

/// Takes every byte written to it, and keeps none.
class Discard : public std::streambuf {
protected:
  int_type overflow(int_type c) override { return c; }
  std::streamsize xsputn(const char * /*s*/, std::streamsize n) override {
    return n;
  }
};

volatile std::sig_atomic_t handled = 0;
/// The loop's reads, each a record, and how many there were when a handler
/// last built a String. A handler builds one only once two more reads are
/// done: one of them began after that handler returned and wrote the calls
/// it kept, so that a record never has more than one handler's calls to
/// keep, however late the thread runs.
volatile std::sig_atomic_t reads = 0;
volatile std::sig_atomic_t readsAtLastHandler = -2;
bool jumpBack = false;
sigjmp_buf loop;

void buildAndDestroy() { const String inHandler("signal"); }

void onAlarm(int) {
  // A signal may still come between the loop's end and the timer's: it
  // does nothing.
  if (handled >= kSignals || reads - readsAtLastHandler < 2) {
    return;
  }
  readsAtLastHandler = reads;
  buildAndDestroy();
  handled = handled + 1;
  if (jumpBack) {
    siglongjmp(loop, 1);
  }
}

/// Sends SIGALRM every \p microseconds; 0 stops it.
void alarmEvery(long microseconds) {
  itimerval timer{};
  timer.it_interval.tv_usec = microseconds;
  timer.it_value.tv_usec = microseconds;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

} // namespace

int main(int argc, char **argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how != "handler" && how != "altstack" && how != "longjmp") {
    std::cerr << "usage: signal_strings handler|altstack|longjmp\n";
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onAlarm;
  static std::vector<char> ownStack(1 << 16);
  if (how == "altstack") {
    stack_t stack{};
    stack.ss_sp = ownStack.data();
    stack.ss_size = ownStack.size();
    sigaltstack(&stack, nullptr);
    action.sa_flags = SA_ONSTACK;
  }
  jumpBack = how == "longjmp";
  sigaction(SIGALRM, &action, nullptr);

  Discard discard;
  std::streambuf *const output = std::cout.rdbuf(&discard);
  const String text("characters");
  volatile std::uint16_t offset = 0;
  alarmEvery(200);
  sigsetjmp(loop, 1); // a handler that jumps comes back here
  while (handled < kSignals) {
    static_cast<void>(text[offset]);
    reads = reads + 1;
    offset = static_cast<std::uint16_t>((offset + 1) % 10);
  }
  alarmEvery(0);
  std::cout.rdbuf(output);
  std::cerr << "handled " << handled << '\n';
  return 0;
}
