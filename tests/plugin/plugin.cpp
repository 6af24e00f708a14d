// A plugin with a String at namespace scope: built when the plugin is
// loaded, destroyed when it is unloaded.
#include <traced_string/String.h>

namespace {

const String global("plugin"); // 构造函数 on dlopen, 析构函数执行... on dlclose

} // namespace
