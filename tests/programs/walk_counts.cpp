// Records calls and says, on standard error, how many call stacks its
// records have walked with learnt steps and how many with the unwinder,
// as "NAME learnt L unwound U" after each step named NAME. Built at -O2
// with the library built at -O2, so that steps can be learnt.
//   again       the same call site three times over: rounds 1, 2, 3
//   plugins A B loads plugin A and builds its String twice (A1, A2),
//               unloads it, loads plugin B, says "same address" when B's
//               code lies where A's lay, and builds B's String twice (B1,
//               B2)
//   lost_caller a record whose caller is on no frame of the stack; says
//               "caller 0xADDRESS", the caller as the program's file counts
//               addresses
#include "RunRecords.h"

#include <traced_string/String.h>

#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <iostream>
#include <link.h>
#include <string>

namespace records = traced_string::records;

/// Sets \p count bytes to zero; called by the plugins, out of line, so that
/// both plugins' code is the same but for their frame size.
extern "C" __attribute__((visibility("default"))) void
zeroBytes(volatile char *bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = 0;
  }
}

namespace {

/// How many times each call is made; read at run time, so that no compiler
/// unrolls a loop of calls into several call sites.
volatile int calls = 2;

void report(const std::string &name) {
  const records::WalkCounts counts = records::walkCounts();
  std::cerr << name << " learnt " << counts.learnt << " unwound "
            << counts.unwound << '\n';
}

__attribute__((noinline)) void buildOne() { const String text("again"); }

/// Loads each plugin in turn, builds its String twice, from one call site,
/// and unloads it.
int plugins(const char *const paths[2]) {
  using Build = void (*)();
  Build previous = nullptr;
  for (int which = 0; which < 2; ++which) {
    void *plugin = dlopen(paths[which], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
      std::cerr << dlerror() << '\n';
      return 1;
    }
    const auto build =
        reinterpret_cast<Build>(dlsym(plugin, "buildString")); // NOLINT
    if (build == nullptr) {
      return 1;
    }
    if (build == previous) {
      std::cerr << "same address\n";
    }
    for (int call = 1; call <= calls; ++call) {
      build();
      report(std::string(1, "AB"[which]) + std::to_string(call));
    }
    dlclose(plugin);
    previous = build;
  }
  return 0;
}

/// Never called: its address stands for a caller on no frame.
__attribute__((noinline)) void notOnTheStack() { std::cerr << "unreachable\n"; }

int lostCaller() {
  const void *caller =
      reinterpret_cast<const char *>(&notOnTheStack) + 1; // NOLINT
  Dl_info info{};
  link_map *module = nullptr;
  if (dladdr1(caller, &info, reinterpret_cast<void **>(&module), // NOLINT
              RTLD_DL_LINKMAP) == 0) {
    return 1;
  }
  const int marker = 0;
  records::record(
      records::called(records::Member::constructor, &marker, "lost", caller));
  const auto address = reinterpret_cast<std::uintptr_t>(caller); // NOLINT
  std::cerr << "caller 0x" << std::hex << address - module->l_addr << '\n';
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how == "again") {
    for (int round = 1; round <= calls + 1; ++round) {
      buildOne();
      report(std::to_string(round));
    }
    return 0;
  }
  if (how == "plugins" && argc == 4) {
    return plugins(argv + 2);
  }
  if (how == "lost_caller") {
    return lostCaller();
  }
  std::cerr << "usage: walk_counts again|plugins A B|lost_caller\n";
  return 2;
}
