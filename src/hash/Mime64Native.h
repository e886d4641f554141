// The bulk of MIME Base 64 on AVX2: 24 bytes to 32 digits and 32 digits to 24 bytes per step.
// Both do only what the portable coders do over the same stretch, and leave the rest to them.
#pragma once

#include "hash/CpuFeatures.h"

#include <cstddef>

namespace velkor {

#if VELKOR_X86_NATIVE
// Encodes 24-byte pieces from `in` (n bytes) as long as 28 bytes are left to read; writes 32
// digits per piece at `out` and returns the bytes taken, a multiple of 24. Call only where
// cpu::UseAvx2() holds.
std::size_t Mime64EncodeAvx2(const unsigned char* in, std::size_t n, char* out);
// Decodes 32-character pieces from `in` (n characters) while a piece is made of the 64 digits
// only; writes 24 bytes per piece at `out` and returns the characters taken, a multiple of 32.
// A piece with any other character (a separator, "=", a byte outside the alphabet) ends the
// run before it. Call only where cpu::UseAvx2() holds.
std::size_t Mime64DecodeAvx2(const unsigned char* in, std::size_t n, unsigned char* out);
// The length of the run of whole 32-character pieces at `in` made of the 64 digits only.
std::size_t Mime64DigitRunAvx2(const unsigned char* in, std::size_t n);
#endif

} // namespace velkor
