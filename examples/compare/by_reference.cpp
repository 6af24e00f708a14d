// Passing by constant reference: the parameter is the argument itself, and
// nothing is copied. Compared with by_value.cpp, the same program but for
// the parameter's type.
#include <traced_string/String.h>

#include <iostream>

namespace {

void greet(const String &name) { std::cout << "hello, " << name << '\n'; }

} // namespace

int main() {
  const String name("Ada");
  greet(name);
  greet(name);
}
