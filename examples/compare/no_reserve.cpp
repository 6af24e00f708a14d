// A std::vector<String> that grows copies its elements into a new buffer,
// and destroys the old ones, since String has no move constructor.
// Compared with reserve.cpp, which makes room for the three up front.
#include <traced_string/String.h>

#include <vector>

int main() {
  const char *const words[] = {"a", "b", "c"};
  std::vector<String> strings;
  for (const char *word : words) {
    strings.emplace_back(word);
  }
}
