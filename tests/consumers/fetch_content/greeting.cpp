/*
 * Greets by adding the name to a temporary String with operator+.
 */
#include "greeting.h"

String greet(const String &name) { return String("hello, ") + name; }
