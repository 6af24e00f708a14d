// A run of about N trace lines for timing traced-string-view on large runs:
// a loop that builds a String, copies it and destroys both. Each round
// writes six trace lines (constructor, copy constructor, two constant
// subscripts as the copy reads the two characters, two destructors), so
// the run has N rounded up to a multiple of six. Run it with
// TRACED_STRING_EVENTS set to record the run.
//
//   copy_loop N
#include <traced_string/String.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace {

constexpr unsigned long kLinesPerRound = 6;

/// The copy, in a function of its own so that the viewer names a statement
/// of this file for each of its lines.
void buildAndCopy() {
  const String original("ab");
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): traced
  const String copy(original);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: copy_loop N\n";
    return 2;
  }
  const char *text = argv[1];
  // strtoul would take "-1" as the largest number: digits only.
  char *end = nullptr;
  errno = 0;
  const unsigned long lines = std::strtoul(text, &end, 10);
  if (*text < '0' || *text > '9' || errno != 0 || *end != '\0' || lines == 0) {
    std::cerr << "copy_loop: not a positive number: " << text << '\n';
    return 2;
  }
  const unsigned long rounds = (lines + kLinesPerRound - 1) / kLinesPerRound;
  for (unsigned long round = 0; round < rounds; ++round) {
    buildAndCopy();
  }
  return 0;
}
