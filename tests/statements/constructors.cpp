// Two structs whose constructors are written in their classes, one after
// the other: one initialises its String, the other assigns to it in its
// body. At g++ -O0 each such constructor has line rows of its own, the
// second's starting where the first's end.
#include <traced_string/String.h>

struct Initialised {
  String label;
  explicit Initialised(const char *text) : label(text) {}
};

struct Assigned {
  String label;
  // cppcheck-suppress useInitializationList ; the assignment is the point
  explicit Assigned(const char *text) { label = text; }
};

int main() {
  Initialised first("one");
  Assigned second("two");
  return first.label.getCharCount() == second.label.getCharCount() ? 0 : 1;
}
