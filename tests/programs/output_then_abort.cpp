// Builds a String, writes a line to standard output and one to standard
// error without flushing, then aborts. On a terminal both lines are out
// before the abort; in a file the first is lost in std::cout's buffer.
#include <traced_string/String.h>

#include <cstdlib>
#include <iostream>

int main() {
  const String kept("kept");
  std::cout << "to standard output\n";
  std::cerr << "to standard error\n";
  std::abort();
}
