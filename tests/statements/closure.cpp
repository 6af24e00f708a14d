// A lambda that captures a String by value, kept in std::function: its
// closure is copied and destroyed by members the compiler wrote.
#include <traced_string/String.h>

#include <functional>
#include <iostream>

int main() {
  String greeting("hi");
  auto byValue = [greeting] { std::cout << greeting << '\n'; };
  std::function<void()> kept;
  kept = byValue;
  std::function<void()> again = kept;
  again();
  // A lambda's body is the program's own code, on lines of its own.
  const auto make = [] {
    String made("made");
    return made;
  };
  const String made = make();
  return 0;
}
