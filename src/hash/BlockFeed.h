// The buffering that every block hash shares: input is taken in whole blocks, straight from the
// caller's data where it can be, and the remainder waits in the hash's block buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velkor {

// Feeds `length` bytes at `in` to a hash whose `buffer` holds the bytes of an unfinished block
// and whose `count` is the number of bytes fed so far (updated here): the buffer is topped up
// and compressed first, then every whole block is compressed where it lies, and the rest is
// kept. A null `in` is no input. `compressRun(p, n)` compresses the n blocks from p in turn,
// so that a compression that keeps its state in registers loads it once per run.
template <std::size_t BlockSize, class CompressRun>
void FeedBlockRuns(std::uint8_t* buffer, std::uint64_t& count, const void* in, std::size_t length,
                   CompressRun compressRun) {
    if (in == nullptr || length == 0) return;
    auto* p = static_cast<const std::uint8_t*>(in);
    const auto held = static_cast<std::size_t>(count % BlockSize);
    count += length;
    if (held != 0) {
        const std::size_t room = BlockSize - held;
        if (length < room) {
            std::memcpy(buffer + held, p, length);
            return;
        }
        std::memcpy(buffer + held, p, room);
        compressRun(static_cast<const std::uint8_t*>(buffer), std::size_t{1});
        p += room;
        length -= room;
    }
    if (length >= BlockSize) {
        compressRun(p, length / BlockSize);
        p += length / BlockSize * BlockSize;
        length %= BlockSize;
    }
    if (length != 0) std::memcpy(buffer, p, length);
}

// The same with `compress(block)` called for one block at a time.
template <std::size_t BlockSize, class Compress>
void FeedBlocks(std::uint8_t* buffer, std::uint64_t& count, const void* in, std::size_t length,
                Compress compress) {
    FeedBlockRuns<BlockSize>(buffer, count, in, length,
                             [&compress](const std::uint8_t* p, std::size_t blocks) {
                                 for (; blocks > 0; --blocks, p += BlockSize) compress(p);
                             });
}

} // namespace velkor
