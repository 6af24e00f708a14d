// A std::vector<String> that grows puts its elements in a new buffer. It
// moves them only with a move constructor that cannot throw (noexcept), and
// copies them otherwise. String has no move constructor at all, so each of
// them is copied there, and the old ones are destroyed. reserve() makes room
// once, up front; emplace_back() builds the element in place instead of copying
// a temporary into it.
//
// The transcript shows libstdc++ (GCC) and libc++ (LLVM), which both double
// the capacity: 0, 1, 2, 4. A library that grows by another factor copies
// at other moments.
#include <traced_string/String.h>

#include <iostream>
#include <vector>

namespace {

const char *const kWords[] = {"a", "b", "c"};

} // namespace

int main() {
  std::cout << "-- push_back, no reserve\n";
  {
    std::vector<String> words;
    for (const char *word : kWords) {
      std::cout << "-- push_back(\"" << word << "\"), capacity "
                << words.capacity() << '\n';
      words.push_back(word); // a temporary String, copied into the vector
    }
    std::cout << "-- leaving the scope\n";
  }

  std::cout << "-- reserve(3), then push_back\n";
  {
    std::vector<String> words;
    words.reserve(3);
    for (const char *word : kWords) {
      words.push_back(word);
    }
    std::cout << "-- leaving the scope\n";
  }

  std::cout << "-- reserve(3), then emplace_back\n";
  {
    std::vector<String> words;
    words.reserve(3);
    for (const char *word : kWords) {
      words.emplace_back(word); // built in place from the C string
    }
    std::cout << "-- leaving the scope\n";
  }
}
