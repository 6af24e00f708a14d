// Strings in the standard library's containers and holders, as learners
// use them: each statement's note says what the library did, and must be
// borne out by the calls it heads.
#include <traced_string/String.h>

#include <algorithm>
#include <any>
#include <array>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Takes its argument by reference, so a call with a String adds no copy of its own to the trace.
void keep(const String &) {}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): an exception ends the program
int main() {
  {
    std::map<int, String> names;
    names.emplace(1, "one");
    names.insert({2, String("two")});
    names.erase(1);
  }
  {
    std::list<String> first;
    first.push_back(String("a"));
    first.push_front(String("b"));
    std::list<String> second;
    // Relinks the nodes of "b" and "a" into second, so no String is copied or moved and first is
    // left empty.
    second.splice(second.begin(), first);
    second.pop_back();
  }
  {
    std::deque<String> queue;
    queue.push_back(String("d1"));
    queue.push_front(String("d0"));
  }
  {
    std::vector<String> words;
    words.emplace_back("built");
    words.insert(words.begin(), String("first"));
    // Erasing at the front assigns "built" down over "first", then destroys the vacated last
    // element.
    words.erase(words.begin());
    words.push_back(String("last"));
    std::reverse(words.begin(), words.end());
    // With two elements this is one exchange: "last", "built" becomes "built", "last", which the
    // sort by length (5 against 4) turns round again.
    std::rotate(words.begin(), words.begin() + 1, words.end());
    std::sort(words.begin(), words.end(), [](const String &a, const String &b) {
      return a.getCharCount() < b.getCharCount();
    });
  }
  {
    std::unordered_map<int, String> table;
    for (int i = 0; i < 20; ++i) {
      // When the table grows it relinks its nodes, so each String stays where it was built.
      table.emplace(i, "u");
    }
  }
  {
    std::array<String, 2> pair{String("x"), String("y")};
    std::array<String, 2> copied = pair;
    keep(copied[0]);
    std::tuple<String, int> tuple{String("tup"), 1};
  }
  {
    std::variant<String, int> variant = String("var");
    // Switching to the int destroys the String held until now, before the scope ends.
    variant = 3;
    std::any box = String("boxed");
    std::optional<String> maybe;
    maybe.emplace("opt");
    maybe.reset();
  }
  {
    String captured("captured");
    std::function<void()> function = [captured]() { keep(captured); };
    // Copies the closure and with it the captured String, so copy() reads a String of its own.
    std::function<void()> copy = function;
    copy();
  }
  {
    String argument("argument");
    // The thread keeps its own copy of argument, and keep's reference binds to that copy.
    std::thread thread(keep, argument);
    thread.join();
  }
  return 0;
}
