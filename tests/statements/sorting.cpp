// std::sort with a comparator that reads the Strings' characters, then
// std::swap: the comparator's reads are the program's own.
#include <traced_string/String.h>

#include <algorithm>
#include <iostream>
#include <vector>

bool before(const String &a, const String &b) { return a[0] < b[0]; }

int main() {
  std::vector<String> words;
  words.reserve(3);
  words.push_back(String("pear"));
  words.push_back(String("fig"));
  words.push_back(String("apple"));
  std::sort(words.begin(), words.end(), before);
  std::swap(words[0], words[1]);
  std::cout << words[0] << '\n';
  return 0;
}
