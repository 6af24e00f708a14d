// A library of the consumer's own whose interface uses String.
#ifndef GREETING_H
#define GREETING_H

#include <traced_string/String.h>

/// Returns "hello, " followed by \p name.
String greet(const String &name);

#endif
