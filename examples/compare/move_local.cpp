// std::move of a local MovableString: the new object takes the local's
// buffer, and the local is left empty. Compared with move_const.cpp, where
// the local is const.
#include <traced_string/MovableString.h>

#include <iostream>
#include <utility>

int main() {
  MovableString local("text");
  const MovableString taken(std::move(local));
  std::cout << taken << '\n';
}
