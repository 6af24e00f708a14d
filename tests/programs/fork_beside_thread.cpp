// Forks 50 times while another thread keeps writing run records. Each child
// builds a String and exits; a child that has not exited after 20 seconds is
// killed, and the program then exits 1. Exits 0 when every child exited 0.
#include <traced_string/String.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

/// Whether \p child exits 0 within 20 seconds; if not, it is killed.
bool exitsInTime(pid_t child) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

} // namespace

int main() {
  const String first("parent"); // the records are open before the fork
  std::atomic<bool> done{false};
  std::thread busy([&done] {
    while (!done.load()) {
      const String text("busy");
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): traced
      const String copy(text);
    }
  });
  bool allExited = true;
  for (int i = 0; i < 50 && allExited; ++i) {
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
