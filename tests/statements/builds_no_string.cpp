// A learner's first program, before it uses String: it includes the
// header and prints, but builds no String.
#include <traced_string/String.h>

#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}
