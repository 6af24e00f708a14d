// Builds each String on a line that #line gives to another file, which the
// test makes: a FIFO, a device, a file too large, a file that is not C++
// source, and last a source file that may be shown. Each path comes from
// the build, in a folder of its own.
#include <traced_string/String.h>

int main() {
#line 1 FIFO_SOURCE
  const String fifo("fifo");
#line 1 DEVICE_SOURCE
  const String device("device");
#line 1 LARGE_SOURCE
  const String large("large");
#line 1 NOTES_FILE
  const String notes("notes");
#line 1 SHOWN_SOURCE
  const String shown("shown");
  return 0;
}
