// A struct of two Strings, copied and assigned by the members the compiler
// writes for it.
#include <traced_string/String.h>

#include <iostream>

struct Person {
  String first;
  String last;
};

int main() {
  Person ada{String("Ada"), String("Lovelace")};
  Person twin = ada;
  Person other{String(""), String("")};
  other = ada;
  std::cout << twin.last << ' ' << other.first << '\n';
  return 0;
}
