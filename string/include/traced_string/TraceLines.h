// The trace lines that the members of String and MovableString write, as GBK
// (code page 936) bytes.
//
// Every constructor, the destructor, both subscripts, assignment and
// concatenation write one of these lines to std::cout before doing anything
// else; MovableString's two move members write the last two. The bytes are
// spelled as escapes so that the source stays plain ASCII and every compiler
// stores exactly these bytes, whatever its source charset; the comment beside
// each line gives its text in readable form.
//
// The arrays have internal linkage (constexpr at namespace scope, not
// inline): an inline variable would be emitted by g++ as a unique global
// symbol, and glibc never unloads a shared object that holds one, so a
// plugin using String could not be unloaded.
#ifndef TRACED_STRING_TRACELINES_H
#define TRACED_STRING_TRACELINES_H

namespace traced_string::trace {

/// "构造函数\n" (constructor), written by the constructor from a C string.
constexpr char kFromCString[] = "\xB9\xB9\xD4\xEC\xBA\xAF\xCA\xFD\n";

/// "默认构造函数\n" (default constructor).
constexpr char kDefault[] =
    "\xC4\xAC\xC8\xCF\xB9\xB9\xD4\xEC\xBA\xAF\xCA\xFD\n";

/// "带一个无符号短整型参数的构造函数\n" (constructor with one unsigned short
/// parameter), written by the length constructor.
constexpr char kLength[] =
    "\xB4\xF8\xD2\xBB\xB8\xF6\xCE\xDE\xB7\xFB\xBA\xC5\xB6\xCC\xD5\xFB"
    "\xD0\xCD\xB2\xCE\xCA\xFD\xB5\xC4\xB9\xB9\xD4\xEC\xBA\xAF\xCA\xFD\n";

/// "复制构造函数执行...\n" (copy constructor running...).
constexpr char kCopy[] =
    "\xB8\xB4\xD6\xC6\xB9\xB9\xD4\xEC\xBA\xAF\xCA\xFD\xD6\xB4\xD0\xD0...\n";

/// "析构函数执行...\n" (destructor running...).
constexpr char kDestructor[] =
    "\xCE\xF6\xB9\xB9\xBA\xAF\xCA\xFD\xD6\xB4\xD0\xD0...\n";

/// "operator[]执行\n" (operator[] running), the non-constant subscript.
constexpr char kSubscript[] = "operator[]\xD6\xB4\xD0\xD0\n";

/// "operator[]const执行\n" (operator[]const running), the constant subscript.
constexpr char kConstSubscript[] = "operator[]const\xD6\xB4\xD0\xD0\n";

/// "operator=执行...\n" (operator= running...).
constexpr char kAssignment[] = "operator=\xD6\xB4\xD0\xD0...\n";

/// "operator+执行...\n" (operator+ running...).
constexpr char kConcatenation[] = "operator+\xD6\xB4\xD0\xD0...\n";

/// "移动构造函数执行...\n" (move constructor running...), MovableString's.
constexpr char kMove[] =
    "\xD2\xC6\xB6\xAF\xB9\xB9\xD4\xEC\xBA\xAF\xCA\xFD\xD6\xB4\xD0\xD0...\n";

/// "移动赋值执行...\n" (move assignment running...), MovableString's.
constexpr char kMoveAssignment[] =
    "\xD2\xC6\xB6\xAF\xB8\xB3\xD6\xB5\xD6\xB4\xD0\xD0...\n";

} // namespace traced_string::trace

#endif // TRACED_STRING_TRACELINES_H
