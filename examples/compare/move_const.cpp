// std::move of a const MovableString: a const object cannot be moved from,
// so std::move(local) is a const rvalue, which only the copy constructor
// takes. The local keeps its characters. Compared with move_local.cpp.
#include <traced_string/MovableString.h>

#include <iostream>
#include <utility>

int main() {
  const MovableString local("text");
  // NOLINTNEXTLINE(performance-move-const-arg): the copy is the lesson
  const MovableString taken(std::move(local));
  std::cout << taken << '\n';
}
