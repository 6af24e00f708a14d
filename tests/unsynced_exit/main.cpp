// Turns off the synchronisation of the standard streams with C's stdio, so
// that std::cout keeps a buffer of its own, then fills the Strings of
// registry.cpp. Their destructor lines come out after "end of main".
#include <traced_string/String.h>

#include <iostream>
#include <memory>
#include <vector>

extern std::vector<String> names;
extern std::unique_ptr<String> owner;

int main() {
  std::ios_base::sync_with_stdio(false);
  names.reserve(1);
  names.emplace_back("name");
  owner = std::make_unique<String>("owned");
  std::cout << "end of main\n";
  return 0;
}
