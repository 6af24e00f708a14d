// Passing by value copies the argument into the parameter, and the copy is
// destroyed when the call is over; passing by constant reference copies
// nothing. A temporary argument is built right in the parameter.
#include <traced_string/String.h>

#include <iostream>

namespace {

void byValue(String s) { std::cout << "in byValue: " << s << '\n'; }

void byConstReference(const String &s) {
  std::cout << "in byConstReference: " << s << '\n';
}

} // namespace

int main() {
  const String word("hi"); // 构造函数

  std::cout << "-- byValue(word)\n";
  byValue(word); // a copy: its own buffer, read through the subscript

  std::cout << "-- byConstReference(word)\n";
  byConstReference(word); // no String is made

  std::cout << "-- byValue(\"yo\")\n";
  byValue("yo"); // the parameter is built from the C string: no copy

  std::cout << "-- end of main\n";
} // 析构函数执行...: word
