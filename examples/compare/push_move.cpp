// push_back(std::move(word)) moves the MovableString into the vector: the
// element takes word's buffer, and word is left empty. Compared with
// push_copy.cpp.
#include <traced_string/MovableString.h>

#include <iostream>
#include <utility>
#include <vector>

int main() {
  std::vector<MovableString> strings;
  strings.reserve(1);
  MovableString word("word");
  strings.push_back(std::move(word));
  std::cout << strings[0] << '\n';
}
