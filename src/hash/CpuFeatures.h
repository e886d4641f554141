// Which of the processor's own instructions the hash layer may use, found at run time, so that
// one build runs on any x86-64 (and elsewhere) and takes the faster code where it exists. The
// portable code stays the fallback and can be chosen by hand: tests compare the two paths, and
// VELKOR_PORTABLE=1 in the environment makes a whole process use the portable code.
#pragma once

// Where the compiler can target single functions at x86 extensions and report the processor's
// features; elsewhere only the portable code is compiled.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VELKOR_X86_NATIVE 1
#else
#define VELKOR_X86_NATIVE 0
#endif

namespace velkor::cpu {

// The processor has the SHA extensions (with SSSE3 and SSE4.1), and the native code is allowed.
bool UseShaExtensions();
// The processor and the operating system support AVX2, and the native code is allowed.
bool UseAvx2();

// Allows or forbids the native code for the whole process (allowed unless VELKOR_PORTABLE is
// set); returns the previous setting.
bool AllowNative(bool allowed);

// "SHA extensions" or "portable", "AVX2" or "portable": the code the functions above choose.
const char* Sha1CodePath();
const char* Mime64CodePath();

} // namespace velkor::cpu
