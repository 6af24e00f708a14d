// Sixteen Strings alive at once, two of them in a struct, so that the
// page's chart is too wide to sit beside the source panel in a window of
// 1100 pixels, and its source lines are long.
#include <traced_string/String.h>

struct Contact {
  String name;
  String phone;
};

int main() {
  String a("alpha"), b("bravo"), c("charlie"), d("delta"), e("echo");
  String f("foxtrot"), g("golf"), h("hotel"), i("india"), j("juliett");
  String k("kilo"), l("lima"), m("mike"), n("november");
  Contact bob{String("Bob"), String("777")};
  a = n;
  return a.getCharCount() == 8 && bob.name.getCharCount() == 3 ? 0 : 1;
}
