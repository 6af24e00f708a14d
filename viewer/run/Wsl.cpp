/*
 * Reads the kernel's release string and searches it, lowercased, for either of two marks.
 */
#include "run/Wsl.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace viewer {

bool isWslRelease(const std::string &release) {
  std::string lower = release;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return lower.find("microsoft") != std::string::npos ||
         lower.find("wsl") != std::string::npos;
}

bool underWsl() {
  std::ifstream file("/proc/sys/kernel/osrelease");
  std::string release;
  // If the file cannot be read, the release stays empty and the answer is false.
  std::getline(file, release);
  return isWslRelease(release);
}

} // namespace viewer
