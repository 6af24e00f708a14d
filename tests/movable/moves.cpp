// A MovableString moved into a new object and then assigned by a move, and
// what each then holds: the same bytes under every compiler, optimisation
// and platform.
#include <traced_string/MovableString.h>

#include <iostream>
#include <utility>

int main() {
  MovableString first("abc");             // 构造函数
  MovableString second(std::move(first)); // 移动构造函数执行...
  MovableString third;                    // 默认构造函数
  third = std::move(second);              // 移动赋值执行...
  // NOLINTNEXTLINE(bugprone-use-after-move): moved from, and empty
  std::cout << "third=" << third << " first=" << first << '\n';
  // Leaving main destroys third, second and first: three 析构函数执行...
  return 0;
}
