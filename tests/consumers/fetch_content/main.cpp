// Uses String through the consumer's own library.
#include "greeting.h"

int main() { return greet("you").getCharCount() == 10 ? 0 : 1; }
