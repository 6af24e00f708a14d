// A temporary lives until the end of the full expression that made it,
// unless it is bound to a constant reference: then it lives as long as the
// reference, here to the end of the scope.
#include <traced_string/String.h>

#include <iostream>

int main() {
  std::cout << "-- a temporary, used in one statement\n";
  std::cout << String("temporary").getCharCount() << '\n';
  // ...and destroyed here, after the whole statement has printed.

  std::cout << "-- a temporary bound to a constant reference\n";
  {
    const String &kept = String("kept");
    std::cout << "still alive: " << kept << '\n';
    std::cout << "-- leaving the scope\n";
  } // destroyed here, with the reference

  std::cout << "-- end of main\n";
}
