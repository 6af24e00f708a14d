// Prints the lifecycle of the Strings behind one concatenation and one
// assignment. Takes no input; the output is the same on every run.
#include "Demonstration.h"

int main() {
  runDemonstration();
  return 0;
}
