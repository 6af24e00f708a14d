/*
 * Writes a message to standard error with prefix and newline.
 */
#include "Messages.h"

#include <iostream>

namespace viewer {

void say(const std::string &message) {
  std::cerr << "traced-string-view: " << message << '\n';
}

} // namespace viewer
