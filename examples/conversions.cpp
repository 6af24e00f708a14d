// A C string where a String is wanted is converted by String's constructor
// from a C string: a hidden temporary, built before operator+ runs and
// destroyed at the end of the statement. Writing String("!") out gives the
// very same trace.
#include <traced_string/String.h>

#include <iostream>

int main() {
  const String word("ab"); // 构造函数

  std::cout << "-- word + \"!\"\n";
  const String hidden = word + "!"; // a String is built from "!" first
  std::cout << hidden << '\n';

  std::cout << "-- word + String(\"!\")\n";
  const String spelled = word + String("!"); // the same, written out
  std::cout << spelled << '\n';

  // "!" + word does not compile: operator+ is a member of String, and C++
  // never converts the left operand of a member operator.

  std::cout << "-- end of main\n";
} // 析构函数执行... three times: spelled, hidden, word
