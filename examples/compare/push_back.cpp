// push_back() of a C string builds a temporary String, copies it into the
// vector and destroys it. Compared with emplace_back.cpp, which builds each
// element in place.
#include <traced_string/String.h>

#include <vector>

int main() {
  const char *const words[] = {"a", "b", "c"};
  std::vector<String> strings;
  strings.reserve(3);
  for (const char *word : words) {
    strings.push_back(word);
  }
}
