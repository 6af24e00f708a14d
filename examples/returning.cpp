// Returning a String by value: a prvalue initialises the caller's String
// directly, with no copy (guaranteed since C++17); one of two named locals
// chosen at run time is always copied.
#include <traced_string/String.h>

#include <iostream>

namespace {

String made() {
  return String("made"); // a prvalue: it is the caller's String
}

String chosen(bool first) {
  const String a("first");
  const String b("second");
  return first ? a : b; // names no single local: always a copy
}

} // namespace

int main() {
  std::cout << "-- String m = made();\n";
  const String m = made();

  std::cout << "-- String c = chosen(true);\n";
  const String c = chosen(true);

  std::cout << "-- end of main: " << m << ", " << c << '\n';
} // 析构函数执行... twice: c, m
