// Forks 50 times while another thread is writing run records. Before each
// fork the busy thread is given 40 rounds of Strings to build, copy and
// destroy, and the fork comes when it is half-way through them, so that it
// is writing records at every fork, and the run writes the same number of
// records however slow the machine. Each child builds a String and exits; a
// child that has not exited after 20 seconds is killed, and the program then
// exits 1. Exits 0 when every child exited 0.
#include "ChildExit.h"

#include <traced_string/String.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kForks = 50;
constexpr long kRoundsAroundAFork = 40;

} // namespace

int main() {
  const String first("parent"); // the records are open before the fork
  std::atomic<bool> done{false};
  std::atomic<long> rounds{0};  // the busy thread's rounds so far
  std::atomic<long> allowed{0}; // the rounds it may have made by now
  std::thread busy([&] {
    while (!done.load()) {
      if (rounds.load() >= allowed.load()) {
        std::this_thread::yield();
        continue;
      }
      {
        const String text("busy");
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): traced
        const String copy(text);
      }
      rounds.fetch_add(1);
    }
  });
  bool allExited = true;
  for (int i = 0; i < kForks && allExited; ++i) {
    const long start = rounds.load();
    allowed.store(start + kRoundsAroundAFork);
    while (rounds.load() < start + kRoundsAroundAFork / 2) {
      std::this_thread::yield();
    }
    const pid_t child = fork();
    if (child == 0) {
      const String inChild("child");
      _exit(0);
    }
    allExited = child > 0 && exitsInTime(child);
  }
  done.store(true);
  busy.join();
  return allExited ? 0 : 1;
}
