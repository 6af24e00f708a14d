// Prints its own text around String's trace: UTF-8 text, a byte that is not
// UTF-8, and a line of its own that a concatenation's trace cuts in two.
#include <traced_string/String.h>

#include <iostream>

int main() {
  std::cout
      << "UTF-8 passes: \xE2\x86\x92 \xE4\xB8\xAD\xE6\x96\x87\n"; // → 中文
  std::cout << "a byte that is not UTF-8: \xFF!\n";
  const String a("a");
  const String b("b");
  std::cout << "a+b=" << (a + b) << '\n';
  return 0;
}
