// Returning a named local: g++ and clang++ build it right in the caller's
// String (the named return value optimisation), unless
// -fno-elide-constructors forbids it; then the local is copied into the
// caller's String and destroyed. Built both ways: named_return and
// named_return_no_elide.
#include <traced_string/String.h>

#include <iostream>

namespace {

String named() {
  String result("named");
  return result; // the local itself, or a copy of it
}

} // namespace

int main() {
  const String s = named();
  std::cout << s << '\n';
}
