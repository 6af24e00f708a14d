// A program of another project that uses String and MovableString: it builds
// and runs only if the headers, the library and the target
// TracedString::String are found.
#include <traced_string/MovableString.h>
#include <traced_string/String.h>

#include <iostream>
#include <utility>

int main() {
  const String left("ab");
  const String right("cd");
  const String joined = left + right;
  MovableString source("efg");
  const MovableString moved(std::move(source));
  std::cout << joined << moved << '\n';
  return joined.getCharCount() == 4 && moved.getCharCount() == 3 ? 0 : 1;
}
