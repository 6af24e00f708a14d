// A std::vector<MovableString> that grows moves its elements into the new
// buffer, since MovableString's move constructor is noexcept: each old
// element is left empty, then destroyed. Compared with no_reserve.cpp, the
// same program holding String, which has no move constructor and is copied.
#include <traced_string/MovableString.h>

#include <vector>

int main() {
  const char *const words[] = {"a", "b", "c"};
  std::vector<MovableString> strings;
  for (const char *word : words) {
    strings.emplace_back(word);
  }
}
