// The demonstration: one concatenation and one assignment of Strings, with
// the trace of every member they call written to std::cout.
#ifndef TRACED_STRING_DEMO_DEMONSTRATION_H
#define TRACED_STRING_DEMO_DEMONSTRATION_H

/// Concatenates "aaa" and "bbb" into a third String, prints "s1+s2=" with
/// the result, and destroys all three Strings. Writes the 35-line transcript
/// to std::cout. Lets std::bad_alloc through if an allocation fails.
void runDemonstration();

#endif // TRACED_STRING_DEMO_DEMONSTRATION_H
