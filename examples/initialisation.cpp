// Initialisation instead of assignment: `String s3 = s1 + s2;` builds s3
// straight from the result of operator+. Compared with the demonstration's
// `String s3; s3 = s1 + s2;` there is no default constructor, no operator=
// and no unnamed result to destroy: four Strings live instead of five.
#include <traced_string/String.h>

#include <iostream>

int main() {
  const String s1("aaa"); // 构造函数
  const String s2("bbb"); // 构造函数

  // operator+ writes the same 20 lines as in the demonstration, but its
  // result is s3 itself: C++17 guarantees that a prvalue initialises the
  // object it is returned into, with no copy in between.
  const String s3 = s1 + s2;

  std::cout << "s1+s2=" << s3 << std::endl;
} // 析构函数执行... three times: s3, s2, s1
