// A struct in an unnamed namespace, as a lesson writes it, copied and
// assigned by the members the compiler wrote, and a braced temporary.
#include <traced_string/String.h>

#include <iostream>

namespace {

struct Book {
  String title;
  String author;
};

void describe(const Book &book) { std::cout << book.title << '\n'; }

} // namespace

int main() {
  Book first{String("Ulysses"), String("Joyce")};
  Book copy = first;
  copy = first; // cppcheck-suppress [redundantInitialization,unreadVariable]
  describe(Book{"Dubliners", "Joyce"});
  return 0;
}
