// MIME Base 64 in 256-bit registers, every step in both 128-bit halves at once (the byte
// shuffles of AVX2 do not cross the halves): each half encodes 12 bytes into 16 digits, or
// decodes 16 digits into 12 bytes.
#include "hash/Mime64Native.h"

#if VELKOR_X86_NATIVE

#include <immintrin.h>

namespace velkor {

__attribute__((target("avx2"))) std::size_t Mime64EncodeAvx2(const unsigned char* in, std::size_t n,
                                                             char* out) {
    // In each group of four bytes: the second, first, third and second byte of a group of three,
    // so that each 16-bit half holds the two bytes that its two digits come from.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    std::size_t i = 0;
    for (; i + 28 <= n; i += 24, out += 32) {
        const __m256i bytes = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)), 1),
            spread);
        // The first and third digits by a high multiplication that shifts them down, the
        // second and fourth by a low one that shifts them up, each to its own byte.
        const __m256i firstThird = _mm256_mulhi_epu16(
            _mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        const __m256i secondFourth = _mm256_mullo_epi16(
            _mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(firstThird, secondFourth);
        // Values to characters: 0-25 + 65, 26-51 + 71, 52-61 - 4, 62 - 19, 63 - 16.
        __m256i offset = _mm256_set1_epi8(65);
        offset = _mm256_add_epi8(
            offset,
            _mm256_and_si256(_mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)), _mm256_set1_epi8(6)));
        offset = _mm256_add_epi8(offset,
                                 _mm256_and_si256(_mm256_cmpgt_epi8(values, _mm256_set1_epi8(51)),
                                                  _mm256_set1_epi8(-75)));
        offset = _mm256_add_epi8(offset,
                                 _mm256_and_si256(_mm256_cmpeq_epi8(values, _mm256_set1_epi8(62)),
                                                  _mm256_set1_epi8(-15)));
        offset = _mm256_add_epi8(offset,
                                 _mm256_and_si256(_mm256_cmpeq_epi8(values, _mm256_set1_epi8(63)),
                                                  _mm256_set1_epi8(-12)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi8(values, offset));
    }
    return i;
}

namespace {

// All ones in the bytes of x from low to high (signed comparison: bytes from 0x80 up are below
// every bound here and so in no range).
__attribute__((target("avx2"))) inline __m256i InRange(__m256i x, char low, char high) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(static_cast<char>(low - 1))),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), x));
}

} // namespace

namespace {

// All ones in the bytes of `text` that are one of the 64 digits; `offset` receives what turns
// each such character into its value ('A'-'Z' - 65, 'a'-'z' - 71, '0'-'9' + 4, '+' + 19,
// '/' + 16).
__attribute__((target("avx2"))) inline __m256i Digits(__m256i text, __m256i* offset) {
    const __m256i upper = InRange(text, 'A', 'Z');
    const __m256i lower = InRange(text, 'a', 'z');
    const __m256i digit = InRange(text, '0', '9');
    const __m256i plus = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('+'));
    const __m256i slash = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('/'));
    __m256i o = _mm256_and_si256(upper, _mm256_set1_epi8(-65));
    o = _mm256_or_si256(o, _mm256_and_si256(lower, _mm256_set1_epi8(-71)));
    o = _mm256_or_si256(o, _mm256_and_si256(digit, _mm256_set1_epi8(4)));
    o = _mm256_or_si256(o, _mm256_and_si256(plus, _mm256_set1_epi8(19)));
    *offset = _mm256_or_si256(o, _mm256_and_si256(slash, _mm256_set1_epi8(16)));
    return _mm256_or_si256(_mm256_or_si256(upper, lower),
                           _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
}

} // namespace

__attribute__((target("avx2"))) std::size_t Mime64DecodeAvx2(const unsigned char* in, std::size_t n,
                                                             unsigned char* out) {
    // The three bytes of each 32-bit group, most significant first, packed to the low 12 bytes
    // of each half; then the two halves' 12 bytes made one run of 24.
    const __m256i gather = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                            2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32, out += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i offset;
        if (_mm256_movemask_epi8(Digits(text, &offset)) != -1) break;
        const __m256i values = _mm256_add_epi8(text, offset);
        // Pairs of digits to 12 bits, pairs of those to 24 bits in each 32-bit group.
        const __m256i twelve = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(twelve, _mm256_set1_epi32(0x00011000));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, gather), join);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t Mime64DigitRunAvx2(const unsigned char* in,
                                                               std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i offset;
        if (_mm256_movemask_epi8(Digits(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), &offset)) != -1)
            break;
    }
    return i;
}

} // namespace velkor

#endif
