// reserve() makes room for the three Strings up front: the vector never
// grows, so nothing is copied. Compared with no_reserve.cpp, which lets
// the vector grow.
#include <traced_string/String.h>

#include <vector>

int main() {
  const char *const words[] = {"a", "b", "c"};
  std::vector<String> strings;
  strings.reserve(3);
  for (const char *word : words) {
    strings.emplace_back(word);
  }
}
