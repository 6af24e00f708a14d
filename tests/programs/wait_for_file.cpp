// wait_for_file STARTED GO SECONDS: writes "waiting" without flushing,
// creates the file STARTED, then waits until the file GO exists; writes
// "done" and exits 0 then, or "gave up" and exits 1 after SECONDS.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: wait_for_file STARTED GO SECONDS\n";
    return 2;
  }
  std::cout << "waiting\n";
  std::ofstream(argv[1]).put('\n');
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(std::atoi(argv[3]));
  while (!std::ifstream(argv[2])) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::cout << "gave up\n";
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::cout << "done\n";
  return 0;
}
