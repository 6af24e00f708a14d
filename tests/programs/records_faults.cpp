// Programs that do what once made the run records change, hang or end
// them, one per argument. Each exits 0 once it has done all it does, as it
// does without records:
//   own_file PATH COUNT  a String, then every descriptor above 2 closed and
//                the file PATH opened for reading and writing, so that it
//                takes the number the records file had; then COUNT Strings
//                built and destroyed
//   fork_in_handler  reads a String's characters while SIGALRM, every 200
//                microseconds, runs a handler that forks; each child
//                builds a String and exits; stops after 200 children, each
//                of which must have exited 0 within 20 seconds
// In both, the trace goes nowhere, so that no child can find the lock of
// standard output held by the code it was forked in.
//   fork_at_first   100 times, a process of its own, in which a thread
//                builds the process's first String while the main thread
//                forks; the child builds a String and exits, and must have
//                exited 0 within 20 seconds
//   fork_in_registration  a thread builds the process's first String, each
//                exit function it registers taking 100 milliseconds, while
//                the main thread forks once the first registration has
//                begun; the child fails where a registration was still
//                under way as it was forked (a lock of the C library's
//                copied held, that its own would wait for), else builds a
//                String and exits, within 20 seconds
//   exit_in_handler  builds a static String "static", then reads another's
//                characters until SIGALRM, 20 milliseconds on, runs a
//                handler that calls exit(0); the trace goes nowhere, so
//                that the reads' records take most of the time
//   jump_then_thread  100 times: reads a String's characters until
//                SIGALRM's handler, a few hundred microseconds on, leaves
//                with siglongjmp, then starts a thread that builds a String,
//                and waits for it; the trace goes nowhere
//   cut_short    builds 50 Strings, then, where TRACED_STRING_EVENTS names
//                a file, has another process cut it to 64 bytes
//                (truncate -s 64), then builds 50 more
//   plugin PATH  builds a String "host1", loads the plugin PATH, which
//                links a copy of the library of its own and builds its
//                String as it is loaded, and builds "host2"; the plugin
//                stays loaded until the program ends
#include "ChildExit.h"
#include "DiscardedTrace.h"

#include <dlfcn.h>

#include <traced_string/String.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

/// Whether the calling thread's registrations of exit functions are slow.
thread_local bool slowRegistrations = false;
std::atomic<int> registrationsBegun{0};
std::atomic<int> registrationsEnded{0};

} // namespace

/// Registers exit functions as the C library does, std::atexit's among
/// them; on a thread whose registrations are slow, counting each one and
/// taking 100 milliseconds before it, so that a fork() can land inside.
/// Defined under the C library's name, in place of its own.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __cxa_atexit(void (*function)(void *), void *argument,
                            void *module) {
  using Register = int (*)(void (*)(void *), void *, void *);
  void *const library = dlsym(RTLD_NEXT, "__cxa_atexit");
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto next = reinterpret_cast<Register>(library);
  if (!slowRegistrations) {
    return next(function, argument, module);
  }
  registrationsBegun.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int registered = next(function, argument, module);
  registrationsEnded.fetch_add(1);
  return registered;
}

namespace {

/// Has \p handler run on each SIGALRM.
void onAlarm(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigaction(SIGALRM, &action, nullptr);
}

/// Raises SIGALRM in \p first microseconds, then every \p every (0: once;
/// both 0: no more).
void alarmIn(long first, long every = 0) {
  itimerval timer{};
  timer.it_value.tv_usec = first;
  timer.it_interval.tv_usec = every;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

/// Reads \p text's characters until a signal's handler leaves.
[[noreturn]] void readForever(const String &text) {
  for (volatile std::uint16_t offset = 0;;
       offset = static_cast<std::uint16_t>((offset + 1) % 10)) {
    static_cast<void>(text[offset]);
  }
}

int recordIntoOwnFile(const char *path, long count) {
  { const String first("first"); }
  for (int fd = 3; fd < 1024; ++fd) {
    close(fd);
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int own = open(path, O_RDWR);
  if (own < 0) {
    return 1;
  }
  for (long i = 0; i < count; ++i) {
    const String text("after the descriptors were closed");
  }
  return close(own) == 0 ? 0 : 1;
}

constexpr int kChildren = 200;
volatile std::sig_atomic_t forked = 0;
volatile std::sig_atomic_t failed = 0;

void forkOnAlarm(int) {
  if (forked >= kChildren) {
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    { const String inChild("child"); }
    _exit(0);
  }
  forked = forked + 1;
  if (child < 0 || !exitsInTime(child)) {
    failed = 1;
  }
}

int forkInHandler() {
  const DiscardedTrace discarded;
  onAlarm(forkOnAlarm);
  const String text("characters");
  alarmIn(200, 200);
  volatile std::uint16_t offset = 0;
  while (forked < kChildren) {
    static_cast<void>(text[offset]);
    offset = static_cast<std::uint16_t>((offset + 1) % 10);
  }
  alarmIn(0);
  return failed == 0 ? 0 : 1;
}

/// In a process that has made no record yet.
int forkAtFirstRecord() {
  const DiscardedTrace discarded;
  std::atomic<bool> started{false};
  std::thread builder([&started] {
    started = true;
    const String first("first");
  });
  while (!started) {
  }
  const pid_t child = fork();
  if (child == 0) {
    { const String inChild("child"); }
    _exit(0);
  }
  builder.join();
  return child > 0 && exitsInTime(child) ? 0 : 1;
}

int forkAtFirstRecords() {
  for (int trial = 0; trial < 100; ++trial) {
    const pid_t process = fork();
    if (process == 0) {
      _exit(forkAtFirstRecord());
    }
    if (process < 0 || !exitsInTime(process)) {
      return 1;
    }
  }
  return 0;
}

int forkInRegistration() {
  const DiscardedTrace discarded;
  std::thread builder([] {
    slowRegistrations = true;
    const String first("first");
  });
  while (registrationsBegun.load() == 0) {
  }
  const pid_t child = fork();
  if (child == 0) {
    if (registrationsBegun.load() != registrationsEnded.load()) {
      _exit(1);
    }
    { const String inChild("child"); }
    _exit(0);
  }
  builder.join();
  return child > 0 && exitsInTime(child) ? 0 : 1;
}

void exitOnAlarm(int) { std::exit(0); }

int exitInHandler() {
  static const String kept("static");
  const DiscardedTrace discarded;
  onAlarm(exitOnAlarm);
  const String text("characters");
  alarmIn(20000);
  readForever(text);
}

sigjmp_buf backOut;

void jumpOnAlarm(int) { siglongjmp(backOut, 1); }

int jumpThenThread() {
  const DiscardedTrace discarded;
  onAlarm(jumpOnAlarm);
  const String text("characters");
  for (volatile int round = 0; round < 100; round = round + 1) {
    if (sigsetjmp(backOut, 1) == 0) {
      alarmIn(200 + 37 * (round % 10));
      readForever(text);
    }
    std::thread([] { const String inThread("thread"); }).join();
  }
  return 0;
}

int buildAroundACut() {
  const auto build = [] {
    for (int i = 0; i < 50; ++i) {
      const String text("around the cut");
    }
  };
  build();
  std::cout.flush();
  if (const char *records = std::getenv("TRACED_STRING_EVENTS")) {
    const std::string cut = std::string("truncate -s 64 '") + records + "'";
    if (std::system(cut.c_str()) != 0) { // NOLINT(concurrency-mt-unsafe)
      return 1;
    }
  }
  build();
  return 0;
}

int loadPlugin(const char *path) {
  const String first("host1");
  if (dlopen(path, RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::cerr << dlerror() << '\n';
    return 1;
  }
  const String second("host2");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how == "own_file" && argc > 3) {
    return recordIntoOwnFile(argv[2], std::atol(argv[3]));
  }
  if (how == "fork_in_handler") {
    return forkInHandler();
  }
  if (how == "fork_at_first") {
    return forkAtFirstRecords();
  }
  if (how == "fork_in_registration") {
    return forkInRegistration();
  }
  if (how == "exit_in_handler") {
    return exitInHandler();
  }
  if (how == "cut_short") {
    return buildAroundACut();
  }
  if (how == "jump_then_thread") {
    return jumpThenThread();
  }
  if (how == "plugin" && argc > 2) {
    return loadPlugin(argv[2]);
  }
  std::cerr << "usage: records_faults own_file PATH COUNT|fork_in_handler|"
               "fork_at_first|fork_in_registration|exit_in_handler|"
               "jump_then_thread|cut_short|plugin PATH\n";
  return 2;
}
