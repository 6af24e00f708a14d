// Grows a std::vector<String> one push_back at a time, so that the vector
// copies and destroys its elements deep inside the standard library. Every
// String member runs within growWords(), which the call stacks of all the
// records must reach.
#include <traced_string/String.h>

#include <vector>

__attribute__((noinline)) void growWords() {
  std::vector<String> words;
  for (const char *word : {"a", "b", "c", "d", "e"}) {
    // cppcheck-suppress useStlAlgorithm ; one push_back at a time, traced
    words.push_back(word);
  }
}

int main() {
  growWords();
  return 0;
}
