// A plugin that builds a String below a frame of FRAME_BYTES bytes, all
// zero. It is built twice, with two sizes, from this one source, so that
// the two differ only in their frame size: a step learnt in one would read
// a zero return address in the other, ending its stack there. It uses the
// String of the program that loads it, which exports its symbols, and that
// program's zeroBytes().
#include <traced_string/String.h>

#include <cstddef>

extern "C" void zeroBytes(volatile char *bytes, std::size_t count);

extern "C" __attribute__((visibility("default"))) void buildString() {
  volatile char frame[FRAME_BYTES];
  zeroBytes(frame, FRAME_BYTES);
  const String text("plugin");
}
