// Limb arithmetic for RSA: schoolbook multiplication, normalised long division with an
// under-estimated quotient limb, and modular exponentiation by Montgomery multiplication with a
// fixed 4-bit window (an even modulus takes a division-based 2-bit window instead).
// Every loop runs over significant limbs only, so numbers kept in oversized arrays stay cheap.
#include "rsa/Bignum.h"

#include "base/Wipe.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velkor {

namespace {

constexpr int kDoubleLimbs = 2 * MaxLimbs;

// The products and divisions work on pairs of limbs, one 64-bit word each, so that a single
// 64 x 64 -> 128-bit multiplication does the work of four limb products. A number of n limbs
// is (n + 1) / 2 words, the low limb of each pair in the low half; the results are the same
// numbers as limb by limb, only found in fewer steps. A compiler without a 128-bit integer
// type runs the same code on single limbs with 64-bit products. Below, W is 2^kWideBits.
#if defined(__SIZEOF_INT128__)
using Wide = std::uint64_t;
__extension__ typedef unsigned __int128 WideProduct;
#else
using Wide = std::uint32_t;
using WideProduct = std::uint64_t;
#endif
constexpr int kWideBits = 8 * static_cast<int>(sizeof(Wide));
constexpr int kLimbsPerWide = static_cast<int>(sizeof(Wide) / sizeof(Limb));
constexpr int kMaxWide = (MaxLimbs + kLimbsPerWide - 1) / kLimbsPerWide;
constexpr int kDoubleWide = 2 * kMaxWide;

void WipeLimbs(Limb* p, int n) {
    if (n > 0) WipeBytes(p, 0, static_cast<std::size_t>(n) * sizeof(Limb));
}

void WipeWide(Wide* p, int n) {
    if (n > 0) WipeBytes(p, 0, static_cast<std::size_t>(n) * sizeof(Wide));
}

int WideCount(int limbs) {
    return (limbs + kLimbsPerWide - 1) / kLimbsPerWide;
}

// w[0 .. WideCount(n)) = the n limbs of a, the lower limb in the lower half of each word.
void Pack(Wide* w, const Limb* a, int n) {
    for (int i = 0; i < WideCount(n); ++i) w[i] = 0;
    for (int i = 0; i < n; ++i) w[i / kLimbsPerWide] |= Wide{a[i]} << (32 * (i % kLimbsPerWide));
}

// a[0 .. n) = w (wn words), zero above it.
void Unpack(Limb* a, int n, const Wide* w, int wn) {
    for (int i = 0; i < n; ++i)
        a[i] = i / kLimbsPerWide < wn
                   ? static_cast<Limb>(w[i / kLimbsPerWide] >> (32 * (i % kLimbsPerWide)))
                   : 0;
}

int SignificantWide(const Wide* w, int n) {
    while (n > 0 && w[n - 1] == 0) --n;
    return n;
}

// t[0 .. bs + cs) = b * c, schoolbook over the significant words of both factors.
void WideMul(Wide* t, const Wide* b, int bs, const Wide* c, int cs) {
    for (int i = 0; i < bs + cs; ++i) t[i] = 0;
    for (int i = 0; i < bs; ++i) {
        const Wide x = b[i];
        if (x == 0) continue; // t[i + cs] is still zero
        Wide carry = 0;
        for (int j = 0; j < cs; ++j) {
            // x * c[j] + t[i + j] + carry is at most W^2 - 1.
            const WideProduct p = WideProduct{x} * c[j] + t[i + j] + carry;
            t[i + j] = static_cast<Wide>(p);
            carry = static_cast<Wide>(p >> kWideBits);
        }
        t[i + cs] = carry;
    }
}

// a[0 .. n) -= e * v[0 .. n); returns the word to take from the next higher word.
Wide WideSubMul(Wide* a, Wide e, const Wide* v, int n) {
    Wide borrow = 0;
    for (int j = 0; j < n; ++j) {
        const WideProduct p = WideProduct{e} * v[j] + borrow;
        const Wide low = static_cast<Wide>(p);
        const Wide aj = a[j];
        a[j] = aj - low;
        // The high word is below W - 1 whenever the low word is non-zero: no wrap.
        borrow = static_cast<Wide>(p >> kWideBits) + (aj < low ? 1 : 0);
    }
    return borrow;
}

Wide WideSub(Wide* a, const Wide* v, int n) {
    Wide borrow = 0;
    for (int j = 0; j < n; ++j) {
        const Wide aj = a[j];
        const Wide d = aj - v[j];
        const Wide next = (aj < v[j] || (aj == v[j] && borrow != 0)) ? 1 : 0;
        a[j] = d - borrow;
        borrow = next;
    }
    return borrow;
}

// a >= v over n words.
bool WideNotBelow(const Wide* a, const Wide* v, int n) {
    for (int j = n - 1; j >= 0; --j)
        if (a[j] != v[j]) return a[j] > v[j];
    return true;
}

// A divisor made ready once for any number of reductions: shifted left until the top bit of
// its top word is set, with what the quotient estimate needs.
struct TDivisor {
    Wide V[kMaxWide];
    int Size = 0; // significant words, 0 for a zero divisor
    unsigned Shift = 0;
    Wide Top = 0;
    // floor((W^2 - 1) / (Top + 1)) - W, unless Top is all ones.
    Wide Reciprocal = 0;

    TDivisor(const Limb* d, int dn) {
        const int limbs = NumLimbCount(d, dn);
        if (limbs == 0) return;
        Pack(V, d, limbs);
        Size = WideCount(limbs);
        Shift = kWideBits - static_cast<unsigned>(std::bit_width(V[Size - 1]));
        if (Shift != 0) {
            for (int i = Size - 1; i > 0; --i)
                V[i] = V[i] << Shift | V[i - 1] >> (kWideBits - Shift);
            V[0] <<= Shift;
        }
        Top = V[Size - 1];
        if (Top != ~Wide{0})
            Reciprocal = static_cast<Wide>(~WideProduct{0} / (WideProduct{Top} + 1));
    }
    TDivisor(const TDivisor&) = delete;
    TDivisor& operator=(const TDivisor&) = delete;
    ~TDivisor() { WipeWide(V, Size); }

    // A quotient word that never exceeds floor((hi * W + lo) / (Top + 1)), hence never the
    // true one, and falls short of it by a few units at most: the product with the reciprocal
    // (W + Reciprocal), with the low parts dropped. Needs hi <= Top.
    Wide Estimate(Wide hi, Wide lo) const {
        if (Top == ~Wide{0}) return hi;
        const WideProduct sum = WideProduct{lo} + WideProduct{hi} * Reciprocal +
                                ((WideProduct{lo} * Reciprocal) >> kWideBits);
        return hi + static_cast<Wide>(sum >> kWideBits);
    }
};

// Normalised long division of c (cs significant words) by the divisor: the remainder goes to
// r (divisor.Size words) and, when q is given, the quotient to q[0 .. cs - Size] (nothing when
// c is the shorter). w is the working remainder, cs + 1 words; the caller wipes it.
void WideDivide(Wide* q, Wide* r, const Wide* c, int cs, const TDivisor& divisor, Wide* w) {
    const int ds = divisor.Size;
    const unsigned shift = divisor.Shift;
    for (int i = cs; i < ds; ++i) w[i] = 0;
    if (shift == 0) {
        for (int i = 0; i < cs; ++i) w[i] = c[i];
        w[cs] = 0;
    } else {
        Wide carry = 0;
        for (int i = 0; i < cs; ++i) {
            w[i] = c[i] << shift | carry;
            carry = c[i] >> (kWideBits - shift);
        }
        w[cs] = carry;
    }
    const Wide* v = divisor.V;
    for (int i = cs - ds; i >= 0; --i) {
        Wide e = divisor.Estimate(w[i + ds], w[i + ds - 1]);
        if (e != 0) w[i + ds] -= WideSubMul(w + i, e, v, ds);
        while (w[i + ds] != 0 || WideNotBelow(w + i, v, ds)) {
            ++e;
            w[i + ds] -= WideSub(w + i, v, ds);
        }
        if (q != nullptr) q[i] = e;
    }
    if (shift == 0) {
        for (int i = 0; i < ds; ++i) r[i] = w[i];
    } else {
        for (int i = 0; i < ds; ++i)
            r[i] = w[i] >> shift | (i + 1 < ds ? w[i + 1] << (kWideBits - shift) : 0);
    }
}

// Scratch of one modular multiplication of factors below W^kMaxWide.
struct TProductScratch {
    Wide Product[kDoubleWide];
    Wide Remainder[kDoubleWide + 1];
};

// a (divisor.Size words) = b (bn words) * c (cn words) mod the divisor; a may be b or c.
void WideModMul(Wide* a, const Wide* b, int bn, const Wide* c, int cn, const TDivisor& divisor,
                TProductScratch& s) {
    const int bs = SignificantWide(b, bn);
    const int cs = SignificantWide(c, cn);
    WideMul(s.Product, b, bs, c, cs);
    WideDivide(nullptr, a, s.Product, bs + cs, divisor, s.Remainder);
}

} // namespace

void WipeBytes(void* p, std::uint8_t value, std::size_t count) {
    SecureWipe(p, count, value);
}

void NumAssign(Limb* a, const Limb* b, int n) {
    for (int i = 0; i < n; ++i) a[i] = b[i];
}

void NumAssignZero(Limb* a, int n) {
    for (int i = 0; i < n; ++i) a[i] = 0;
}

void NumAssignPow2(Limb* a, unsigned k, int n) {
    NumAssignZero(a, n);
    if (n > 0 && k < 32U * static_cast<unsigned>(n)) a[k / 32] = Limb{1} << (k % 32);
}

Limb NumAdd(Limb* a, const Limb* b, const Limb* c, int n) {
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        carry += std::uint64_t{b[i]} + c[i];
        a[i] = static_cast<Limb>(carry);
        carry >>= 32;
    }
    return static_cast<Limb>(carry);
}

Limb NumSub(Limb* a, const Limb* b, const Limb* c, int n) {
    Limb borrow = 0;
    for (int i = 0; i < n; ++i) {
        const Limb bi = b[i];
        const Limb ci = c[i];
        const Limb diff = bi - ci - borrow;
        borrow = (bi < ci || (bi == ci && borrow != 0)) ? 1 : 0;
        a[i] = diff;
    }
    return borrow;
}

void NumMul(Limb* a, const Limb* b, const Limb* c, int n) {
    Wide x[kMaxWide];
    Wide y[kMaxWide];
    Wide t[kDoubleWide];
    const int bs = WideCount(NumLimbCount(b, n));
    const int cs = WideCount(NumLimbCount(c, n));
    Pack(x, b, NumLimbCount(b, n));
    Pack(y, c, NumLimbCount(c, n));
    WideMul(t, x, bs, y, cs);
    Unpack(a, 2 * n, t, bs + cs);
    WipeWide(x, bs);
    WipeWide(y, cs);
    WipeWide(t, bs + cs);
}

Limb NumShiftLeft(Limb* a, const Limb* b, unsigned k, int n) {
    if (k >= 32) return 0;
    if (k == 0) {
        NumAssign(a, b, n);
        return 0;
    }
    Limb carry = 0;
    for (int i = 0; i < n; ++i) {
        const Limb x = b[i];
        a[i] = (x << k) | carry;
        carry = x >> (32 - k);
    }
    return carry;
}

Limb NumShiftRight(Limb* a, const Limb* b, unsigned k, int n) {
    if (k >= 32) return 0;
    if (k == 0) {
        NumAssign(a, b, n);
        return 0;
    }
    Limb carry = 0;
    for (int i = n - 1; i >= 0; --i) {
        const Limb x = b[i];
        a[i] = (x >> k) | carry;
        carry = x << (32 - k);
    }
    return carry;
}

namespace {

// q (qn limbs, when given) = c / d and r (rn limbs) = c mod d; nothing is written for a zero d.
// Everything is read before q or r is written, so either may alias c or d.
void DivideLimbs(Limb* q, int qn, Limb* r, int rn, const Limb* c, int cn, const Limb* d, int dn) {
    const TDivisor divisor(d, dn);
    if (divisor.Size == 0) return;
    const int climbs = NumLimbCount(c, cn);
    const int cs = WideCount(climbs);
    Wide x[kDoubleWide];
    Wide w[kDoubleWide + 1];
    Wide quotient[kDoubleWide];
    Wide remainder[kMaxWide];
    Pack(x, c, climbs);
    const int qs = cs >= divisor.Size ? cs - divisor.Size + 1 : 0;
    WideDivide(q != nullptr ? quotient : nullptr, remainder, x, cs, divisor, w);
    if (q != nullptr) Unpack(q, qn, quotient, qs);
    Unpack(r, rn, remainder, divisor.Size);
    WipeWide(x, cs);
    WipeWide(w, std::max(cs + 1, divisor.Size));
    if (q != nullptr) WipeWide(quotient, qs);
    WipeWide(remainder, divisor.Size);
}

} // namespace

void NumDivMod(Limb* q, Limb* r, const Limb* c, int cn, const Limb* d, int dn) {
    DivideLimbs(q, cn, r, dn, c, cn, d, dn);
}

void NumMod(Limb* r, const Limb* b, int bn, const Limb* c, int cn) {
    DivideLimbs(nullptr, 0, r, cn, b, bn, c, cn);
}

void NumModMul(Limb* a, const Limb* b, const Limb* c, const Limb* d, int n) {
    const TDivisor divisor(d, n);
    if (divisor.Size == 0) return;
    Wide x[kMaxWide];
    Wide y[kMaxWide];
    Wide result[kMaxWide];
    TProductScratch scratch;
    const int bs = WideCount(NumLimbCount(b, n));
    const int cs = WideCount(NumLimbCount(c, n));
    Pack(x, b, NumLimbCount(b, n));
    Pack(y, c, NumLimbCount(c, n));
    WideMul(scratch.Product, x, bs, y, cs);
    WideDivide(nullptr, result, scratch.Product, bs + cs, divisor, scratch.Remainder);
    Unpack(a, n, result, divisor.Size);
    WipeWide(x, bs);
    WipeWide(y, cs);
    WipeWide(result, divisor.Size);
    WipeWide(scratch.Product, bs + cs);
    WipeWide(scratch.Remainder, std::max(bs + cs + 1, divisor.Size));
}

namespace {

// Montgomery arithmetic for an odd modulus m of Size words, R = W^Size: a number x is held as
// x R mod m, and the product of two such is reduced by R^-1 with multiplications and shifts
// only, no division. Nothing below branches or picks a memory address on the value of a number
// (of the modulus, the operands or the exponent); only the sizes steer the loops. Carries and
// borrows are taken from the high word of a double-width sum, and choices are made by masks.

// Scratch of the Montgomery routines; the caller's TMontgomeryScratch wipes it.
struct TMontgomeryScratch {
    static constexpr int kWindowBits = 4;
    static constexpr int kTableSize = 1 << kWindowBits;
    Wide T[kMaxWide + 2];
    Wide Chunk[kMaxWide];
    Wide Pick[kMaxWide];
    Wide Base[kDoubleWide];
    Wide Result[kMaxWide];
    Wide Table[kTableSize * kMaxWide];
    int Used = 0; // words of the largest modulus these served

    TMontgomeryScratch() = default;
    TMontgomeryScratch(const TMontgomeryScratch&) = delete;
    TMontgomeryScratch& operator=(const TMontgomeryScratch&) = delete;
    ~TMontgomeryScratch() {
        WipeWide(T, Used + 2);
        WipeWide(Chunk, Used);
        WipeWide(Pick, Used);
        WipeWide(Result, Used);
        WipeWide(Table, kTableSize * Used);
    }
};

// All ones when x is zero, else zero.
Wide ZeroMask(Wide x) {
    return ((x | (Wide{0} - x)) >> (kWideBits - 1)) - 1;
}

// a = b - (t[0 .. s] - m) chosen by mask: a = t - m when that does not borrow, else t; t is
// s words plus the top word ts (0 or 1) and below 2m.
void SubtractIfNotBelow(Wide* a, const Wide* t, Wide ts, const Wide* m, int s) {
    Wide borrow = 0;
    for (int j = 0; j < s; ++j) {
        const WideProduct d = WideProduct{t[j]} - m[j] - borrow;
        a[j] = static_cast<Wide>(d);
        borrow = static_cast<Wide>(d >> kWideBits) & 1;
    }
    // t < m exactly when the subtraction borrows beyond the top word.
    const Wide keep = Wide{0} - (borrow & (ts ^ 1));
    for (int j = 0; j < s; ++j) a[j] = (a[j] & ~keep) | (t[j] & keep);
}

struct TMontgomery {
    Wide M[kMaxWide];
    int Size = 0;
    Wide Inverse = 0;  // -M^-1 mod W
    Wide R2[kMaxWide]; // R^2 mod M

    // m: the modulus, odd and above 1, of `limbs` limbs, the top one not zero.
    TMontgomery(const Limb* m, int limbs, TMontgomeryScratch& s);
    TMontgomery(const TMontgomery&) = delete;
    TMontgomery& operator=(const TMontgomery&) = delete;
    ~TMontgomery() {
        WipeWide(M, Size);
        WipeWide(R2, Size);
        Inverse = 0;
    }
};

// Asks GCC to unroll the next loop completely when its count is a constant (clang does that
// unasked, and warns about the request where the count is not); other compilers compile the
// loop as it is.
#if defined(__GNUC__) && !defined(__clang__)
#define VELKOR_UNROLL _Pragma("GCC unroll 16")
#else
#define VELKOR_UNROLL
#endif

// a = b c R^-1 mod m for b < m and any c of Size words; a may be b or c. The bound on b keeps
// the running sum below 2m, so one masked subtraction leaves a below m. tt: Size + 2 words of
// scratch; a fixed size works in a local array instead, which the unrolled loops keep in
// registers as far as they go.
template <int kFixedSize>
void MontgomeryMulSized(Wide* a, const Wide* b, const Wide* c, const TMontgomery& mont, Wide* tt) {
    const int s = kFixedSize != 0 ? kFixedSize : mont.Size;
    const Wide* m = mont.M;
    const Wide inverse = mont.Inverse;
    Wide local[kFixedSize + 2];
    Wide* t = kFixedSize != 0 ? local : tt;
    VELKOR_UNROLL
    for (int i = 0; i < s + 2; ++i) t[i] = 0;
    VELKOR_UNROLL
    for (int i = 0; i < s; ++i) {
        const Wide x = c[i];
        Wide carry = 0;
        VELKOR_UNROLL
        for (int j = 0; j < s; ++j) {
            const WideProduct p = WideProduct{b[j]} * x + t[j] + carry;
            t[j] = static_cast<Wide>(p);
            carry = static_cast<Wide>(p >> kWideBits);
        }
        WideProduct top = WideProduct{t[s]} + carry;
        t[s] = static_cast<Wide>(top);
        t[s + 1] = static_cast<Wide>(top >> kWideBits);
        // Adding u m makes the low word zero; the sum is then shifted down one word.
        const Wide u = t[0] * inverse;
        WideProduct p = WideProduct{u} * m[0] + t[0];
        carry = static_cast<Wide>(p >> kWideBits);
        VELKOR_UNROLL
        for (int j = 1; j < s; ++j) {
            p = WideProduct{u} * m[j] + t[j] + carry;
            t[j - 1] = static_cast<Wide>(p);
            carry = static_cast<Wide>(p >> kWideBits);
        }
        top = WideProduct{t[s]} + carry;
        t[s - 1] = static_cast<Wide>(top);
        t[s] = t[s + 1] + static_cast<Wide>(top >> kWideBits);
    }
    SubtractIfNotBelow(a, t, t[s], m, s);
    if (kFixedSize != 0) WipeWide(local, s + 2);
}

// The sizes of a 512-bit modulus and of its factors get loops the compiler unrolls.
void MontgomeryMul(Wide* a, const Wide* b, const Wide* c, const TMontgomery& mont, Wide* t) {
    constexpr int kHalf = 256 / kWideBits;
    if (mont.Size == kHalf)
        MontgomeryMulSized<kHalf>(a, b, c, mont, t);
    else if (mont.Size == 2 * kHalf)
        MontgomeryMulSized<2 * kHalf>(a, b, c, mont, t);
    else
        MontgomeryMulSized<0>(a, b, c, mont, t);
}

// a = 2a mod m for a < m.
void ModDouble(Wide* a, const TMontgomery& mont, Wide* t) {
    const int s = mont.Size;
    Wide carry = 0;
    for (int j = 0; j < s; ++j) {
        const Wide x = a[j];
        t[j] = x << 1 | carry;
        carry = x >> (kWideBits - 1);
    }
    SubtractIfNotBelow(a, t, carry, mont.M, s);
}

// a = b + c mod m and a = b - c mod m for b, c < m; a may be b or c.
void ModAdd(Wide* a, const Wide* b, const Wide* c, const TMontgomery& mont, Wide* t) {
    const int s = mont.Size;
    Wide carry = 0;
    for (int j = 0; j < s; ++j) {
        const WideProduct sum = WideProduct{b[j]} + c[j] + carry;
        t[j] = static_cast<Wide>(sum);
        carry = static_cast<Wide>(sum >> kWideBits);
    }
    SubtractIfNotBelow(a, t, carry, mont.M, s);
}

void ModSub(Wide* a, const Wide* b, const Wide* c, const TMontgomery& mont) {
    const int s = mont.Size;
    Wide borrow = 0;
    for (int j = 0; j < s; ++j) {
        const WideProduct d = WideProduct{b[j]} - c[j] - borrow;
        a[j] = static_cast<Wide>(d);
        borrow = static_cast<Wide>(d >> kWideBits) & 1;
    }
    // A borrow means b < c: m is added back.
    const Wide mask = Wide{0} - borrow;
    Wide carry = 0;
    for (int j = 0; j < s; ++j) {
        const WideProduct sum = WideProduct{a[j]} + (mont.M[j] & mask) + carry;
        a[j] = static_cast<Wide>(sum);
        carry = static_cast<Wide>(sum >> kWideBits);
    }
}

TMontgomery::TMontgomery(const Limb* m, int limbs, TMontgomeryScratch& s) {
    Size = WideCount(limbs);
    s.Used = std::max(s.Used, Size);
    Pack(M, m, limbs);
    // Newton's iteration for the inverse modulo W: x = m0 is right in its low 3 bits (m0 is
    // odd), and each step doubles the number of right bits.
    Wide x = M[0];
    for (int i = 0; i < 6; ++i) x *= 2 - M[0] * x;
    Inverse = Wide{0} - x;
    // R^2 mod m: doublings from 2^start, a power below m (whose top limb is not zero), up to
    // R 2^Size, the Montgomery form of 2^Size, then six Montgomery squarings (five with 32-bit
    // words) that make it the form of 2^(Size W) = R, which is R^2. The counts depend on the
    // sizes alone, not on the bits of m.
    const int start = std::max(0, 32 * limbs - 33);
    for (int i = 0; i < Size; ++i) R2[i] = 0;
    R2[start / kWideBits] = Wide{1} << (start % kWideBits);
    const int doublings = Size * kWideBits + Size - start;
    for (int i = 0; i < doublings; ++i) ModDouble(R2, *this, s.T);
    for (int i = 1; i < kWideBits; i <<= 1) MontgomeryMul(R2, R2, R2, *this, s.T);
}

// a (Size words) = b R mod m for b of bn words, any size: Horner's rule over Size-word pieces
// of b, top first, each piece times R^2 reduced by R^-1 (a piece is below R, R^2 below m).
void ToMontgomery(Wide* a, const Wide* b, int bn, const TMontgomery& mont, TMontgomeryScratch& s) {
    const int size = mont.Size;
    const int pieces = std::max(1, (bn + size - 1) / size);
    for (int i = 0; i < size; ++i) s.Pick[i] = 0;
    for (int k = pieces - 1; k >= 0; --k) {
        for (int i = 0; i < size; ++i) {
            const int at = k * size + i;
            s.Chunk[i] = at < bn ? b[at] : 0;
        }
        MontgomeryMul(s.Pick, s.Pick, mont.R2, mont, s.T); // the sum so far, times R
        MontgomeryMul(s.Chunk, mont.R2, s.Chunk, mont, s.T);
        ModAdd(s.Pick, s.Pick, s.Chunk, mont, s.T);
    }
    for (int i = 0; i < size; ++i) a[i] = s.Pick[i];
}

// a = b R^-1 mod m, out of the Montgomery form.
void FromMontgomery(Wide* a, const Wide* b, const TMontgomery& mont, TMontgomeryScratch& s) {
    for (int i = 0; i < mont.Size; ++i) s.Chunk[i] = i == 0 ? 1 : 0;
    MontgomeryMul(a, b, s.Chunk, mont, s.T);
}

// a = the Montgomery form of b^c mod m, b of bn words (any size), the exponent c of all its cn
// limbs: a fixed window of 4 bits, every window one multiplication by the table entry it
// names, and the entry taken by reading the whole table under masks, so that neither the
// sequence of operations nor the addresses read depend on the exponent.
void MontgomeryModExp(Wide* a, const Wide* b, int bn, const Limb* c, int cn,
                      const TMontgomery& mont, TMontgomeryScratch& s) {
    constexpr int kBits = TMontgomeryScratch::kWindowBits;
    constexpr int kEntries = TMontgomeryScratch::kTableSize;
    const int size = mont.Size;
    Wide* table = s.Table;
    // table[k] = b^k R mod m; entry 0 is R mod m, the form of 1.
    for (int i = 0; i < size; ++i) s.Chunk[i] = i == 0 ? 1 : 0;
    MontgomeryMul(table, mont.R2, s.Chunk, mont, s.T);
    ToMontgomery(table + size, b, bn, mont, s);
    for (int k = 2; k < kEntries; ++k)
        MontgomeryMul(table + k * size, table + (k - 1) * size, table + size, mont, s.T);

    for (int i = 0; i < size; ++i) s.Result[i] = table[i];
    for (int bit = 32 * cn - kBits; bit >= 0; bit -= kBits) {
        for (int k = 0; k < kBits; ++k) MontgomeryMul(s.Result, s.Result, s.Result, mont, s.T);
        const Wide window = (c[bit / 32] >> (bit % 32)) & (kEntries - 1);
        for (int i = 0; i < size; ++i) s.Pick[i] = 0;
        for (int k = 0; k < kEntries; ++k) {
            const Wide mask = ZeroMask(static_cast<Wide>(k) ^ window);
            const Wide* entry = table + k * size;
            for (int i = 0; i < size; ++i) s.Pick[i] |= entry[i] & mask;
        }
        MontgomeryMul(s.Result, s.Pick, s.Result, mont, s.T);
    }
    for (int i = 0; i < size; ++i) a[i] = s.Result[i];
}

// a = the Montgomery form of b^c mod m for a public exponent c (cn limbs): left to right over
// its significant bits, multiplying only where a bit is set, which the exponent 65537 makes
// sixteen squarings and one product.
void MontgomeryModExpPublic(Wide* a, const Wide* b, int bn, const Limb* c, int cn,
                            const TMontgomery& mont, TMontgomeryScratch& s) {
    const int size = mont.Size;
    ToMontgomery(s.Table, b, bn, mont, s);
    const unsigned bits = NumBitLength(c, cn);
    if (bits == 0) {
        for (int i = 0; i < size; ++i) s.Chunk[i] = i == 0 ? 1 : 0;
        MontgomeryMul(a, mont.R2, s.Chunk, mont, s.T);
        return;
    }
    for (int i = 0; i < size; ++i) s.Result[i] = s.Table[i];
    for (unsigned bit = bits - 1; bit-- > 0;) {
        MontgomeryMul(s.Result, s.Result, s.Result, mont, s.T);
        if ((c[bit / 32] >> (bit % 32)) & 1U) MontgomeryMul(s.Result, s.Result, s.Table, mont, s.T);
    }
    for (int i = 0; i < size; ++i) a[i] = s.Result[i];
}

// t (2n words) = b c (n words each), every word product formed whatever the values.
void ConstantTimeMul(Wide* t, const Wide* b, const Wide* c, int n) {
    for (int i = 0; i < 2 * n; ++i) t[i] = 0;
    for (int i = 0; i < n; ++i) {
        Wide carry = 0;
        for (int j = 0; j < n; ++j) {
            const WideProduct p = WideProduct{b[i]} * c[j] + t[i + j] + carry;
            t[i + j] = static_cast<Wide>(p);
            carry = static_cast<Wide>(p >> kWideBits);
        }
        t[i + n] = carry;
    }
}

// The division-based exponentiation, kept for an even modulus (never an RSA modulus or a prime
// candidate) and for the modulus 1. It branches on the exponent's bits.
void DivisionModExp(Limb* a, const Limb* b, const Limb* c, int cn, const Limb* d, int dn) {
    const TDivisor divisor(d, dn);
    if (divisor.Size == 0) {
        // No product can be reduced by a zero modulus, so the running value stays 1.
        NumAssignZero(a, dn);
        a[0] = 1;
        return;
    }
    // The powers and the running value in words, each as long as the modulus, except P1: it
    // is b itself, not reduced, so it may be longer.
    const int ds = divisor.Size;
    Wide p1[kMaxWide] = {};
    Wide p2[kMaxWide] = {};
    Wide p3[kMaxWide] = {};
    Wide t[kMaxWide] = {};
    TProductScratch scratch;
    const int p1n = WideCount(NumLimbCount(b, dn));
    Pack(p1, b, NumLimbCount(b, dn));
    WideModMul(p2, p1, p1n, p1, p1n, divisor, scratch);
    WideModMul(p3, p2, ds, p1, p1n, divisor, scratch);
    t[0] = 1;
    const Wide* powers[4] = {nullptr, p1, p2, p3};
    const int lengths[4] = {0, p1n, ds, ds};

    const int cs = NumLimbCount(c, cn);
    for (int i = cs - 1; i >= 0; --i) {
        Limb x = c[i];
        int bits = 32;
        if (i == cs - 1) {
            while ((x & 0xC0000000U) == 0) {
                x <<= 2;
                bits -= 2;
            }
        }
        for (int g = 0; g < bits / 2; ++g) {
            WideModMul(t, t, ds, t, ds, divisor, scratch);
            WideModMul(t, t, ds, t, ds, divisor, scratch);
            const Limb s = x >> 30;
            if (s != 0) WideModMul(t, t, ds, powers[s], lengths[s], divisor, scratch);
            x <<= 2;
        }
    }

    Unpack(a, dn, t, ds);
    // The scratch is shared by every product above and wiped once, here.
    const int longest = std::max(p1n, ds);
    WipeWide(p1, longest);
    WipeWide(p2, longest);
    WipeWide(p3, longest);
    WipeWide(t, longest);
    WipeWide(scratch.Product, 2 * longest);
    WipeWide(scratch.Remainder, 2 * longest + 1);
}

} // namespace

namespace {

void ModExp(Limb* a, const Limb* b, const Limb* c, int cn, const Limb* d, int dn,
            bool publicExponent) {
    if (dn <= 0) return;
    const int limbs = NumLimbCount(d, dn);
    if ((d[0] & 1U) == 0 || (limbs == 1 && d[0] == 1)) {
        DivisionModExp(a, b, c, cn, d, dn);
        return;
    }
    TMontgomeryScratch s;
    const TMontgomery mont(d, limbs, s);
    const int bl = NumLimbCount(b, dn);
    Pack(s.Base, b, bl);
    if (publicExponent)
        MontgomeryModExpPublic(s.Result, s.Base, WideCount(bl), c, cn, mont, s);
    else
        MontgomeryModExp(s.Result, s.Base, WideCount(bl), c, cn, mont, s);
    FromMontgomery(s.Result, s.Result, mont, s);
    Unpack(a, dn, s.Result, mont.Size);
    WipeWide(s.Base, WideCount(bl));
}

} // namespace

void NumModExp(Limb* a, const Limb* b, const Limb* c, int cn, const Limb* d, int dn) {
    ModExp(a, b, c, cn, d, dn, false);
}

void NumModExpPublic(Limb* a, const Limb* b, const Limb* c, int cn, const Limb* d, int dn) {
    ModExp(a, b, c, cn, d, dn, true);
}

void NumModExpCrt(Limb* a, const Limb* c, int cn, const TCrtKey& key) {
    const int hn = key.HalfLimbs;
    const int hs = WideCount(hn);
    TMontgomeryScratch s;
    const TMontgomery mp(key.P, hn, s);
    const TMontgomery mq(key.Q, hn, s);
    const int cl = NumLimbCount(c, cn);
    Pack(s.Base, c, cl);
    // m1 = c^dp mod p, kept in Montgomery form; m2 = c^dq mod q.
    Wide m1[kMaxWide];
    Wide m2[kMaxWide];
    Wide h[kMaxWide];
    Wide product[kDoubleWide];
    MontgomeryModExp(m1, s.Base, WideCount(cl), key.DP, hn, mp, s);
    MontgomeryModExp(m2, s.Base, WideCount(cl), key.DQ, hn, mq, s);
    FromMontgomery(m2, m2, mq, s);
    // h = (m1 - m2) q^-1 mod p: m2 is taken into p's Montgomery form, and the product of a
    // Montgomery form with a plain number is plain.
    ToMontgomery(h, m2, hs, mp, s);
    ModSub(h, m1, h, mp);
    Pack(s.Base, key.QInv, hn);
    MontgomeryMul(h, h, s.Base, mp, s.T);
    // The result m2 + h q is below p q, so it needs no reduction.
    Pack(s.Base, key.Q, hn);
    ConstantTimeMul(product, h, s.Base, hs);
    Wide carry = 0;
    for (int i = 0; i < 2 * hs; ++i) {
        const WideProduct sum = WideProduct{product[i]} + (i < hs ? m2[i] : 0) + carry;
        product[i] = static_cast<Wide>(sum);
        carry = static_cast<Wide>(sum >> kWideBits);
    }
    Unpack(a, 2 * hn, product, 2 * hs);
    WipeWide(m1, hs);
    WipeWide(m2, hs);
    WipeWide(h, hs);
    WipeWide(product, 2 * hs);
    WipeWide(s.Base, std::max(WideCount(cl), hs));
}

void NumModInverse(Limb* a, const Limb* b, const Limb* c, int n) {
    Limb x[MaxLimbs];
    Limb y[MaxLimbs];
    Limb g[MaxLimbs];
    Limb h[MaxLimbs];
    Limb q[MaxLimbs];
    Limb rem[MaxLimbs];
    Limb z[MaxLimbs];
    Limb product[kDoubleLimbs];

    // Extended Euclid with only the cofactor of b: x * b is congruent to +g or -g modulo c,
    // the sign alternating with each step.
    NumAssignZero(x, n);
    if (n > 0) x[0] = 1;
    NumAssignZero(y, n);
    NumAssign(g, b, n);
    NumAssign(h, c, n);
    bool negative = false;
    while (!NumIsZero(h, n)) {
        NumDivMod(q, rem, g, n, h, n);
        NumMul(product, q, y, n);
        NumAdd(z, x, product, n);
        NumAssign(x, y, n);
        NumAssign(y, z, n);
        NumAssign(g, h, n);
        NumAssign(h, rem, n);
        negative = !negative;
    }
    if (negative)
        NumSub(a, c, x, n);
    else
        NumAssign(a, x, n);

    for (Limb* p : {x, y, g, h, q, rem, z}) WipeLimbs(p, n);
    WipeLimbs(product, 2 * n);
}

void NumGcd(Limb* a, const Limb* b, const Limb* c, int n) {
    Limb t[MaxLimbs];
    Limb u[MaxLimbs];
    Limb r[MaxLimbs];
    NumAssign(t, b, n);
    NumAssign(u, c, n);
    while (!NumIsZero(u, n)) {
        NumMod(r, t, n, u, n);
        NumAssign(t, u, n);
        NumAssign(u, r, n);
    }
    NumAssign(a, t, n);
    WipeLimbs(t, n);
    WipeLimbs(u, n);
    WipeLimbs(r, n);
}

int NumCompare(const Limb* a, const Limb* b, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

bool NumIsZero(const Limb* a, int n) {
    return NumLimbCount(a, n) == 0;
}

unsigned NumBitLength(const Limb* a, int n) {
    const int s = NumLimbCount(a, n);
    if (s == 0) return 0;
    return 32U * static_cast<unsigned>(s - 1) + LimbBitLength(a[s - 1]);
}

int NumLimbCount(const Limb* a, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (a[i] != 0) return i + 1;
    return 0;
}

Limb NumAddLimbMul(Limb* a, const Limb* b, Limb c, const Limb* d, int n) {
    if (c == 0) return 0;
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        // c * d[i] + b[i] + carry is at most 2^64 - 1, so the sum never overflows.
        carry += std::uint64_t{c} * d[i] + b[i];
        a[i] = static_cast<Limb>(carry);
        carry >>= 32;
    }
    return static_cast<Limb>(carry);
}

Limb NumSubLimbMul(Limb* a, const Limb* b, Limb c, const Limb* d, int n) {
    if (c == 0) return 0;
    Limb borrow = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t p = std::uint64_t{c} * d[i] + borrow;
        const Limb low = static_cast<Limb>(p);
        Limb high = static_cast<Limb>(p >> 32);
        const Limb bi = b[i];
        a[i] = bi - low;
        // high is below 2^32 - 1 whenever low is non-zero, so this cannot wrap.
        if (bi < low) ++high;
        borrow = high;
    }
    return borrow;
}

unsigned LimbBitLength(Limb x) {
    return static_cast<unsigned>(std::bit_width(x));
}

void LimbMul(Limb* p, Limb x, Limb y) {
    const std::uint64_t product = std::uint64_t{x} * y;
    p[0] = static_cast<Limb>(product);
    p[1] = static_cast<Limb>(product >> 32);
}

Limb LimbDiv(const Limb* b, Limb c) {
    // b[1] < c keeps the quotient within one limb, so one 64-by-32-bit division is exact.
    const std::uint64_t dividend = (std::uint64_t{b[1]} << 32) | b[0];
    return static_cast<Limb>(dividend / c);
}

} // namespace velkor
