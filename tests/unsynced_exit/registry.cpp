// Strings owned by objects at namespace scope, in a file that does not
// include <iostream>: their destructors were registered before any
// std::ios_base::Init of the program, so they run during exit after the
// standard streams' last flush.
#include <traced_string/String.h>

#include <memory>
#include <vector>

std::vector<String>
    names; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::unique_ptr<String>
    owner; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
