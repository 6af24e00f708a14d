// Loads and unloads the plugin named by its argument twice. Each round must
// build and destroy the plugin's String: a plugin that cannot be unloaded
// would build it once and destroy it only at exit.
#include <dlfcn.h>

#include <iostream>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: plugin_host PLUGIN\n";
    return 2;
  }
  for (int round = 1; round <= 2; ++round) {
    std::cout << "load " << round << '\n';
    void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
      std::cerr << dlerror() << '\n';
      return 1;
    }
    std::cout << "unload " << round << '\n';
    dlclose(plugin);
  }
  std::cout << "end" << std::endl;
  return 0;
}
