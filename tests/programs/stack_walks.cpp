// Records the same calls three times over, from stacks of many shapes,
// with their call stacks walked as the argument says:
//   learnt    with the steps the library learns (the first round learns
//             them, the second walks with them and keeps each walk, the
//             third checks each against the walk kept for its call site)
//   unwinder  by the unwinder alone
// The two runs' records must hold the same stacks. Built once at -O0 and
// once at -O2. Says at the end, on standard error, how many stacks were
// walked each way: "learnt L unwound U".
#include "RunRecords.h"

#include <traced_string/String.h>

#include <alloca.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Keeps a call from being a tail call, so that its frame stays.
void keepFrame() { asm volatile(""); }

/// A String built, read and destroyed at the bottom of \p depth more
/// frames; its records carry \p tag.
__attribute__((noinline)) void recurse(int depth, const char *tag) {
  if (depth > 0) {
    recurse(depth - 1, tag);
    keepFrame();
    return;
  }
  const String text(tag);
  static_cast<void>(text[0]);
}

/// The same, below a frame whose size changes from call to call: a step
/// learnt from one call must not be taken for another.
__attribute__((noinline)) void belowAlloca(std::size_t bytes, const char *tag) {
  // cppcheck-suppress allocaCalled ; a frame whose size changes is the point
  auto *scratch = static_cast<volatile char *>(alloca(bytes));
  scratch[0] = 1;
  recurse(2, tag);
  keepFrame();
}

__attribute__((noinline)) void growVector() {
  std::vector<String> words;
  for (const char *word : {"grow1", "grow2", "grow3", "grow4", "grow5"}) {
    // cppcheck-suppress useStlAlgorithm ; one push_back at a time, traced
    words.push_back(word);
  }
}

void onSignal(int) { recurse(3, "in a handler"); }

/// Raises a signal whose handler builds a String, on the thread's stack or
/// on a stack of its own.
void handleSignal(bool ownStack) {
  static std::vector<char> altStack(1 << 16);
  struct sigaction action {};
  action.sa_handler = onSignal;
  if (ownStack) {
    stack_t stack{};
    stack.ss_sp = altStack.data();
    stack.ss_size = altStack.size();
    sigaltstack(&stack, nullptr);
    action.sa_flags = SA_ONSTACK;
  }
  sigaction(SIGUSR1, &action, nullptr);
  std::raise(SIGUSR1);
}

/// Every shape once.
void allShapes() {
  for (int depth = 0; depth <= 36; ++depth) {
    recurse(depth, ("depth " + std::to_string(depth)).c_str());
  }
  for (std::size_t bytes : {16U, 200U, 4000U, 16U}) {
    belowAlloca(bytes, ("alloca " + std::to_string(bytes)).c_str());
  }
  growVector();
  handleSignal(false);
  handleSignal(true);
  std::vector<std::thread> threads;
  threads.reserve(3);
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([t] { recurse(4 + t, "on a thread"); });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
}

} // namespace

int main(int argc, char **argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how != "learnt" && how != "unwinder") {
    std::cerr << "usage: stack_walks learnt|unwinder\n";
    return 2;
  }
  traced_string::records::learntSteps.store(how == "learnt");
  // Three rounds: to learn the steps, to walk by them, and to check each
  // walk against the one kept for its call site.
  for (int round = 0; round < 3; ++round) {
    allShapes();
  }
  const traced_string::records::WalkCounts counts =
      traced_string::records::walkCounts();
  std::cerr << "learnt " << counts.learnt << " unwound " << counts.unwound
            << '\n';
  return 0;
}
