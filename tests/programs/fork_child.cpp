// Builds a String, forks, and builds one more in each process: first in the
// child, which the parent waits for, then in the parent. Both processes
// print to the same output and record into the same file.
#include <traced_string/String.h>

#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

int main() {
  const String before("before");
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    const String inChild("child");
    std::cout << "child " << inChild << std::endl;
    return 0;
  }
  int status = 0;
  waitpid(child, &status, 0);
  const String after("parent-after");
  std::cout << "parent " << after << std::endl;
  return 0;
}
