// Strings that live until after main returns: a global, a member of a
// global, and a function-local static.
#include <traced_string/String.h>

#include <iostream>

String global("global");

struct Holder {
  String inside{"inside"};
};
Holder held;

const String &kept() {
  static const String word("kept");
  return word;
}

int main() {
  String local("local");
  std::cout << kept() << '\n';
  return 0;
}
