// Passing by value: the parameter is a copy of the argument, destroyed when
// the call is over. Compared with by_reference.cpp, the same program but
// for the parameter's type.
#include <traced_string/String.h>

#include <iostream>

namespace {

void greet(String name) { std::cout << "hello, " << name << '\n'; }

} // namespace

int main() {
  const String name("Ada");
  greet(name);
  greet(name);
}
