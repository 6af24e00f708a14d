/*
 * Runs _Unwind_Backtrace with a callback that logs frames in walk.met while room lasts, and fills
 * the stack only from the caller's frame on.
 */
#include "stack/Unwinder.h"

#include <iterator>

#if defined(__GLIBC__)
#include <unwind.h>

namespace traced_string::records {

namespace {

_Unwind_Reason_Code walkFrame(_Unwind_Context *context, void *data) {
  auto &walk = *static_cast<Walk *>(data);
  int interrupted = 0;
  const auto ip =
      static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &interrupted));
  if (walk.metCount < std::size(walk.met)) {
    walk.met[walk.metCount++] = {
        ip, static_cast<std::uintptr_t>(_Unwind_GetCFA(context)),
        interrupted != 0};
  }
  Stack &stack = *walk.stack;
  // The matching frame falls through and is pushed itself, so later frames pass this test.
  if (stack.depth == 0 && ip != walk.caller) {
    // Any code but _URC_NO_REASON stops the backtrace; here the 11th skipped frame does.
    return ++walk.skipped > kLibraryFrames ? _URC_END_OF_STACK : _URC_NO_REASON;
  }
  return stack.push(ip) ? _URC_END_OF_STACK : _URC_NO_REASON;
}

} // namespace

__attribute__((noinline)) void unwindFrom(Walk &walk) {
  _Unwind_Backtrace(walkFrame, &walk);
  Stack &stack = *walk.stack;
  if (stack.depth == 0) { // the walk never met the caller: keep it alone
    stack.push(walk.caller);
  }
}

} // namespace traced_string::records

#endif
