// Fills a std::vector<String> with push_back, without reserve: the vector
// copies its elements deep inside the standard library as it grows.
#include <traced_string/String.h>

#include <vector>

String pick(int i) { return String(i % 2 == 0 ? "even" : "odd"); }

int main() {
  std::vector<String> results;
  for (int i = 0; i < 3; ++i) {
    // NOLINTNEXTLINE(performance-inefficient-vector-operation): it grows
    results.push_back(pick(i)); // the copies are made here
  }
  return 0;
}
