// A Note holding a MovableString, its move constructor noexcept: a
// std::vector<Note> that grows moves its elements. Compared with
// note_throwing.cpp, whose move constructor is not noexcept.
#include <traced_string/MovableString.h>

#include <utility>
#include <vector>

namespace {

struct Note {
  explicit Note(const char *words) : text(words) {}
  Note(const Note &) = default;
  // noexcept: a vector that grows may move a Note
  Note(Note &&other) noexcept : text(std::move(other.text)) {}
  Note &operator=(const Note &) = default;
  Note &operator=(Note &&) = default;
  ~Note() = default;
  MovableString text;
};

} // namespace

int main() {
  const char *const words[] = {"a", "b", "c"};
  std::vector<Note> notes;
  for (const char *word : words) {
    notes.emplace_back(word);
  }
}
