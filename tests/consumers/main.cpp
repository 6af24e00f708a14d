// A program of another project that uses String: it builds and runs only if
// the header, the library and the target TracedString::String are found.
#include <traced_string/String.h>

#include <iostream>

int main() {
  const String left("ab");
  const String right("cd");
  const String joined = left + right;
  std::cout << joined << '\n';
  return joined.getCharCount() == 4 ? 0 : 1;
}
