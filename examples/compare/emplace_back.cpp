// emplace_back() builds each element in place, from the C string: no
// temporary, no copy. Compared with push_back.cpp.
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
