// Assigning a String to itself is guarded: operator= announces itself and
// returns at once, since releasing the old buffer first would destroy the
// very characters it is about to copy. Another String with the same text
// is copied as usual.
#include <traced_string/String.h>

#include <iostream>

int main() {
  String s("abc");
  const String &same = s; // another name for s: clang warns about s = s

  std::cout << "-- s = same\n";
  s = same;

  std::cout << "-- s = copy\n";
  const String copy(s);
  s = copy;

  std::cout << "s=" << s << '\n';
}
