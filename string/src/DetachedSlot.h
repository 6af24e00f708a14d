// The char that the non-constant subscript of a String or a MovableString
// without a buffer of its own refers to.
#ifndef TRACED_STRING_DETACHEDSLOT_H
#define TRACED_STRING_DETACHEDSLOT_H

namespace traced_string {

/// Returns a char that is part of no String or MovableString, so that a
/// write through it changes none, reset to NUL on every call. There is one
/// per thread, so that objects used on different threads never share it.
char &detachedSlot();

} // namespace traced_string

#endif // TRACED_STRING_DETACHEDSLOT_H
