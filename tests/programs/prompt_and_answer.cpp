// Asks for a name, greets it, and asks again until its standard input ends;
// then says how many names it read. The question ends no line: a terminal
// shows it because reading std::cin flushes std::cout first.
#include <iostream>
#include <string>

int main() {
  int names = 0;
  std::string name;
  while (std::cout << "name? " && std::getline(std::cin, name)) {
    std::cout << "hello, " << name << '\n';
    ++names;
  }
  std::cout << '\n' << names << " names\n";
  return 0;
}
