// A Note holding a MovableString, its move constructor not noexcept: a
// std::vector<Note> that grows copies its elements, since a move that
// throws halfway could not be undone (std::move_if_noexcept). Compared with
// note_noexcept.cpp.
#include <traced_string/MovableString.h>

#include <utility>
#include <vector>

namespace {

struct Note {
  explicit Note(const char *words) : text(words) {}
  Note(const Note &) = default;
  // NOLINTNEXTLINE(performance-noexcept-move-constructor): the lesson
  Note(Note &&other) : text(std::move(other.text)) {}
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
