// When an exception leaves a scope, the objects already built in it are
// destroyed in the reverse order of their construction, before the handler
// runs. An object whose constructor did not finish is never destroyed: only
// the members it had already built are.
#include <traced_string/String.h>

#include <iostream>
#include <stdexcept>

namespace {

// Two String members, and a constructor body that always throws.
struct Record {
  String name;
  String note;

  Record(const char *nameText, const char *noteText)
      : name(nameText), note(noteText) {
    std::cout << "-- Record's constructor body throws\n";
    throw std::runtime_error("record rejected");
  }

  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;

  // Never runs: no Record is ever completely built.
  ~Record() { std::cout << "~Record\n"; }
};

} // namespace

int main() {
  try {
    const String first("first");
    const String second("second");
    const Record record("name", "note");
    std::cout << "never printed\n";
  } catch (const std::runtime_error &error) {
    std::cout << "-- handler: " << error.what() << '\n';
  }
}
