// The 80 steps four at a time: sha1rnds4 does four steps on a, b, c, d, given the four schedule
// words with e added to the first (sha1nexte derives that e from the a of four steps before);
// sha1msg1, an exclusive-or and sha1msg2 make the next four schedule words from the last
// sixteen. The four message registers take turns, and group i (steps 4i to 4i + 3) works on
// the words of group i + 1, i + 2 and i + 3 while it consumes its own.
#include "hash/SHA1Native.h"

#if VELKOR_X86_NATIVE

#include <immintrin.h>

namespace velkor {

__attribute__((target("sha,sse4.1"))) void
Sha1CompressNative(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Reverses the 16 bytes: the big-endian words come out with the first word in the top lane,
    // where the instructions expect it.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    // a in the top lane, d in the bottom one; e alone in the top lane.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i eFinal = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdStart = abcd;
        const __m128i eStart = eFinal;
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteOrder);
        __m128i saved = abcd; // a, b, c, d as the group before began
        __m128i e;
        // clang-format off
#define GROUP(i, f)                                                                                \
    e = (i) == 0 ? _mm_add_epi32(eStart, m[0]) : _mm_sha1nexte_epu32(saved, m[(i) % 4]);         \
    saved = abcd;                                                                                  \
    if ((i) >= 3 && (i) <= 18) m[((i) + 1) % 4] = _mm_sha1msg2_epu32(m[((i) + 1) % 4], m[(i) % 4]); \
    abcd = _mm_sha1rnds4_epu32(abcd, e, f);                                                        \
    if ((i) >= 1 && (i) <= 16) m[((i) + 3) % 4] = _mm_sha1msg1_epu32(m[((i) + 3) % 4], m[(i) % 4]); \
    if ((i) >= 2 && (i) <= 17) m[((i) + 2) % 4] = _mm_xor_si128(m[((i) + 2) % 4], m[(i) % 4])
        GROUP(0, 0);  GROUP(1, 0);  GROUP(2, 0);  GROUP(3, 0);  GROUP(4, 0);
        GROUP(5, 1);  GROUP(6, 1);  GROUP(7, 1);  GROUP(8, 1);  GROUP(9, 1);
        GROUP(10, 2); GROUP(11, 2); GROUP(12, 2); GROUP(13, 2); GROUP(14, 2);
        GROUP(15, 3); GROUP(16, 3); GROUP(17, 3); GROUP(18, 3); GROUP(19, 3);
#undef GROUP
        // clang-format on
        eFinal = _mm_sha1nexte_epu32(saved, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(eFinal, 3));
}

} // namespace velkor

#endif
