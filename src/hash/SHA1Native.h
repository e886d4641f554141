// SHA-1's compression function on the processor's SHA extensions. Only SHA-1: the extensions'
// message-schedule instruction applies SHA-1's one-bit rotation, which SHA-0 does not have.
#pragma once

#include "hash/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

namespace velkor {

#if VELKOR_X86_NATIVE
// The same as the portable compression, block after block, of `count` 64-byte blocks into the
// state words a..e; call only where cpu::UseShaExtensions() holds.
void Sha1CompressNative(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
#endif

} // namespace velkor
