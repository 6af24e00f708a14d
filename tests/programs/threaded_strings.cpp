// Four threads build, copy and destroy Strings at once, so that their run
// records are written concurrently.
#include <traced_string/String.h>

#include <thread>
#include <vector>

int main() {
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        const String original("threaded");
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): traced
        const String copy(original);
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  return 0;
}
