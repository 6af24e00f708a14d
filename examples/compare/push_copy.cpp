// push_back(word) copies the MovableString into the vector: word keeps its
// characters. Compared with push_move.cpp, which moves it in.
#include <traced_string/MovableString.h>

#include <iostream>
#include <vector>

int main() {
  std::vector<MovableString> strings;
  strings.reserve(1);
  MovableString word("word");
  strings.push_back(word);
  std::cout << strings[0] << '\n';
}
