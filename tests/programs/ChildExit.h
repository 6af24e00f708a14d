// For the programs that fork: waiting for a child that must end soon,
// without ever waiting for one that hangs.
#ifndef TRACED_STRING_TESTS_PROGRAMS_CHILDEXIT_H
#define TRACED_STRING_TESTS_PROGRAMS_CHILDEXIT_H

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

/// Whether \p child exits 0 within 20 seconds; if not, it is killed.
inline bool exitsInTime(pid_t child) {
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

#endif // TRACED_STRING_TESTS_PROGRAMS_CHILDEXIT_H
