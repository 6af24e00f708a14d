// Points std::cout at a string stream while one String lives and dies, then
// says how many bytes of trace the stream caught: 25, the constructor's 9 and
// the destructor's 16, when the library writes to this program's std::cout.
#include <traced_string/String.h>

#include <iostream>
#include <sstream>

int main() {
  std::ostringstream caught;
  std::streambuf *const saved = std::cout.rdbuf(caught.rdbuf());
  { const String s("x"); }
  std::cout.rdbuf(saved);
  std::cout << "caught " << caught.str().size() << " bytes\n";
  return 0;
}
