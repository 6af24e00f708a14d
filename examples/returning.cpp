// Returning a String by value: a prvalue initialises the caller's String
// directly, with no copy (guaranteed since C++17); `first ? a : b` names no
// single local, so the one it yields is always copied. (Where each branch
// returns a local of its own, a compiler may build that local in the
// caller's String instead, and copy nothing: clang does.)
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
