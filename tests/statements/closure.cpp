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
  return 0;
}
