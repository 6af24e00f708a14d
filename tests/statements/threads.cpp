// Strings on three threads, as a learner starts them: each line that one
// thread alone could have printed is labelled with that thread, and a
// destructor's line that several could have printed is left unlabelled.
#include <traced_string/String.h>

#include <thread>

namespace {

void work() {
  String inThread("t");
  String copy(inThread);
  copy = inThread;
}

} // namespace

int main() {
  String first("first");
  std::thread worker(work);
  worker.join();
  std::thread second([] { String other("o"); });
  second.join();
  return first.getCharCount() == 5 ? 0 : 1;
}
