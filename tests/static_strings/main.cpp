// A program whose Strings live outside main, in a file that does not include
// <iostream>: one at namespace scope, built before main, and one
// function-local static, built during main. Both are destroyed after main
// returns, the later one first. Every trace line must come out, in order,
// whichever file's static initialisation runs first.
#include <traced_string/String.h>

namespace {

const String atNamespaceScope("namespace scope"); // 构造函数, before main

void functionLocal() {
  static const String local("function-local"); // 构造函数, on first call
}

} // namespace

int main() {
  functionLocal();
  return 0;
}
