// The run records' table of loaded modules, in-process: which address lies
// in which file, whatever the current folder holds or was.
#include "records/Modules.h"
#include "RunCommand.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/auxv.h>
#include <unistd.h>

namespace {

using traced_string::records::Module;
using traced_string::records::Modules;

/// Makes \p folder the current folder for as long as it lives.
class CurrentFolder {
public:
  explicit CurrentFolder(const std::string &folder)
      : saved(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~CurrentFolder() {
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved); // NOLINT(cppcoreguidelines-no-malloc)
  }
  CurrentFolder(const CurrentFolder &) = delete;
  CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
  char *saved;
};

// The vDSO is mapped by the kernel from no file; the dynamic linker names
// it linux-vdso.so.1, a name that a file in the current folder may have.
TEST(ModulesTest, VdsoIsInNoModuleWhateverTheFolderHolds) {
  const std::uintptr_t vdso = getauxval(AT_SYSINFO_EHDR);
  ASSERT_NE(vdso, 0U);
  const std::string folder = freshDirectory("modules_");
  std::ofstream(folder + "/linux-vdso.so.1") << "a file of the vDSO's name\n";
  const CurrentFolder inside(folder);
  Modules modules;
  EXPECT_EQ(modules.find(vdso), nullptr);
  const auto here = reinterpret_cast<std::uintptr_t>(&freshDirectory); // NOLINT
  ASSERT_NE(modules.find(here), nullptr);
}

// A plugin loaded by a path relative to the folder that was current then
// is named by its file once another folder is current.
TEST(ModulesTest, ModuleLoadedByARelativePathIsNamedByItsFile) {
  const std::string plugin = WALK_PLUGIN_256;
  const std::string folder = plugin.substr(0, plugin.rfind('/'));
  void *handle = nullptr;
  {
    const CurrentFolder inside(folder);
    const std::string relative = "." + plugin.substr(folder.size());
    handle = dlopen(relative.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
  ASSERT_NE(handle, nullptr) << dlerror();
  const CurrentFolder elsewhere(freshDirectory("modules_"));
  const auto code = reinterpret_cast<std::uintptr_t>( // NOLINT
      dlsym(handle, "buildString"));
  Modules modules;
  const Module *found = modules.find(code);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->path, realPath(plugin));
  dlclose(handle);
}

} // namespace
