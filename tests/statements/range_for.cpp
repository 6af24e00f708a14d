// Loops over a map whose range variable names another type than the map's
// elements: `const std::pair<int, String> &` is bound to a pair converted
// from each `std::pair<const int, String>`, a copy made on each pass and
// destroyed when the pass ends. The loop by `const auto &` copies nothing:
// the pair that its body copies is the body's.
#include <traced_string/String.h>

#include <iostream>
#include <unordered_map>
#include <utility>

int main() {
  std::unordered_map<int, String> names;
  names.emplace(1, "Ada");
  names.emplace(2, "Bob");
  // NOLINTNEXTLINE(performance-implicit-conversion-in-loop): it is shown
  for (const std::pair<int, String> &entry : names) {
    std::cout << entry.first << ' ' << entry.second << '\n';
  }
  for (const auto &entry : names) {
    const std::pair<int, String> kept = entry;
    std::cout << kept.first << ' ' << kept.second << '\n';
  }
  return 0;
}
