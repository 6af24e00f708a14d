// Strings reached only through many of the standard library's own calls:
// at -O0 the program's own statement lies more than 16 frames above the
// member, which the records must still reach.
#include <traced_string/String.h>

#include <future>
#include <variant>

namespace {

String made() { return String("made"); }

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): an exception ends the program
int main() {
  {
    const std::variant<String, int> v = String("var");
    [[maybe_unused]] const std::variant<String, int> w = v;
  }
  {
    std::future<String> future = std::async(std::launch::deferred, made);
    [[maybe_unused]] const String got = future.get();
  }
  return 0;
}
