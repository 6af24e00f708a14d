// Builds, copies, assigns, adds and destroys Strings in a loop, for a run
// long enough to test how the viewer's page copes with size: the argument
// is the number of rounds, each some thirty records.
#include <traced_string/String.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char **argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 3000;
  String kept("kept");
  for (long round = 0; round < rounds; ++round) {
    const String word("ab");
    String copy(word);
    copy = kept;
    const String sum = word + copy;
    if (round % 1000 == 0) {
      std::cout << "round " << round << '\n';
    }
  }
  return 0;
}
