// Builds three Strings, then ends as its argument says, with their trace
// lines still in std::cout's buffer: its standard output is fully
// buffered, even on a terminal, where it would otherwise go line by line.
//   three_then abort      calls std::abort()
//   three_then kill       sends itself SIGKILL
//   three_then exit N     calls std::_Exit(N), which flushes nothing
//   three_then return N   returns N from main, destroying the Strings
#include <traced_string/String.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  const std::string how = argc > 1 ? argv[1] : "return";
  const int status = argc > 2 ? std::atoi(argv[2]) : 0;
  const String first("first");
  const String second;
  const String third("third");
  if (how == "abort") {
    std::abort();
  }
  if (how == "kill") {
    std::raise(SIGKILL);
  }
  if (how == "exit") {
    std::_Exit(status);
  }
  return status;
}
