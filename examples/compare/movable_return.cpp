// Returning a named local MovableString: g++ and clang++ build it right in
// the caller's object (the named return value optimisation), unless
// -fno-elide-constructors forbids it; then the local is moved, not copied,
// into the caller's object (a returned local is treated as an rvalue), and
// destroyed empty. Built both ways: movable_return and
// movable_return_no_elide.
#include <traced_string/MovableString.h>

#include <iostream>

namespace {

MovableString named() {
  MovableString result("named");
  return result; // the local itself, or a move of it
}

} // namespace

int main() {
  const MovableString s = named();
  std::cout << s << '\n';
}
