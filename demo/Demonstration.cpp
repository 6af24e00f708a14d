#include "Demonstration.h"

#include <traced_string/String.h>

#include <iostream>

void runDemonstration() {
  String s1("aaa"); // 构造函数
  String s2("bbb"); // 构造函数
  String s3;        // 默认构造函数

  // operator+ builds a working String of length 6, fills it through the
  // subscripts, copies it into the unnamed result and destroys it. Then
  // operator= copies the result into s3, and the result is destroyed at the
  // end of the statement.
  s3 = s1 + s2;

  std::cout << "s1+s2=" << s3 << std::endl; // s1+s2=aaabbb

  // Leaving the scope destroys s3, s2 and s1, in that order.
}
