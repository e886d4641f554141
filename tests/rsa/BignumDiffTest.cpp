// The limb routines against OpenSSL's BIGNUM on random operands of many sizes, up to the full
// 257 limbs (514 for dividends). A fixed seed keeps every run the same; a mismatch prints all
// operands in hex so it can be replayed.
#include "rsa/Bignum.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velkor {
namespace {

using Number = std::vector<Limb>;

// With these deleters, BIGNUMs and the context are freed even when an ASSERT returns from a test
// early.
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
struct CtxFree {
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Limbs are taken as 4 little-endian bytes each: byte i holds bits 8*(i%4) of limb i/4, so the
// limb 0x01020304 gives 04 03 02 01. Zero top limbs only add leading zeros.
Bn ToBn(const Number& a) {
    std::vector<unsigned char> bytes(a.size() * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(a[i / 4] >> (8 * (i % 4)));
    return Bn(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

Number FromBn(const BIGNUM* b, std::size_t limbs) {
    std::vector<unsigned char> bytes(limbs * 4);
    // Pads to exactly limbs*4 bytes. A negative return means the reference value needs more limbs
    // than the routine's output has, and it is reported as a failure.
    EXPECT_GE(BN_bn2lebinpad(b, bytes.data(), static_cast<int>(bytes.size())), 0)
        << "reference result does not fit";
    Number a(limbs, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) a[i / 4] |= Limb{bytes[i]} << (8 * (i % 4));
    return a;
}

// Most significant limb first, 8 digits each, with leading zeros stripped. Equal values of
// different widths then compare equal: {0x5, 0x1} gives "100000005", and zero gives "0".
std::string Hex(const Number& a) {
    std::string s;
    char buf[12];
    for (std::size_t i = a.size(); i-- > 0;) {
        std::snprintf(buf, sizeof buf, "%08X", a[i]);
        s += buf;
    }
    const auto first = s.find_first_not_of('0');
    return first == std::string::npos ? "0" : s.substr(first);
}

class BignumDiff : public ::testing::Test {
protected:
    // A fixed seed, and gtest makes a fresh fixture per test, so each test draws the same sequence
    // on every run.
    std::mt19937_64 Rng{20240611};
    std::unique_ptr<BN_CTX, CtxFree> Ctx{BN_CTX_new()};

    Limb RandomLimb() {
        // Runs of all-ones and all-zeros limbs drive the division's correction steps.
        switch (Rng() % 8) {
        case 0:
            return 0;
        case 1:
            return 0xFFFFFFFFU;
        case 2:
            return 0x80000000U;
        default:
            return static_cast<Limb>(Rng());
        }
    }
    // A number of `limbs` limbs whose significant part has `used` limbs (top limb non-zero).
    Number Random(int limbs, int used) {
        Number a(static_cast<std::size_t>(limbs), 0);
        for (int i = 0; i < used; ++i) a[i] = RandomLimb();
        // A zero top limb is replaced by an odd random one, so exactly used limbs are significant.
        // With used 0 the number is zero.
        if (used > 0 && a[used - 1] == 0) a[used - 1] = static_cast<Limb>(Rng() | 1);
        return a;
    }
    // A prime of exactly 32 limbs bits, its top two bits set as in the keys made here, drawn
    // from the fixed seed.
    Bn RandomPrime(int limbs) {
        for (;;) {
            Number candidate = Random(limbs, limbs);
            // Random only fixes the size; every limb is then redrawn.
            for (Limb& x : candidate) x = static_cast<Limb>(Rng());
            // Setting bit 0 makes the candidate odd. Setting the top two bits makes it exactly
            // 32*limbs bits long, so the product of two such primes fills 64*limbs bits.
            candidate[0] |= 1U;
            candidate.back() |= 0xC0000000U;
            Bn p = ToBn(candidate);
            if (BN_check_prime(p.get(), Ctx.get(), nullptr) == 1) return p;
        }
    }
    int Between(int low, int high) {
        // Both bounds are inclusive: Between(0, n) can give 0, which yields an all-zero operand.
        return low + static_cast<int>(Rng() % static_cast<unsigned>(high - low + 1));
    }
};

// Sizes sit on and beside powers of two, up to the full 257 limbs.
const int kSizes[] = {1, 2, 3, 4, 7, 8, 16, 17, 32, 33, 64, 100, 132, 200, 257};

TEST_F(BignumDiff, Mul) {
    Bn expected(BN_new());
    for (int n : kSizes) {
        for (int iter = 0; iter < 12; ++iter) {
            Number b = Random(n, Between(0, n));
            Number c = Random(n, Between(0, n));
            // NumMul writes 2n limbs. The 0xCC fill makes any limb it fails to write show up as a
            // mismatch.
            Number a(2 * static_cast<std::size_t>(n), 0xCCCCCCCCU);
            NumMul(a.data(), b.data(), c.data(), n);
            BN_mul(expected.get(), ToBn(b).get(), ToBn(c).get(), Ctx.get());
            ASSERT_EQ(Hex(a), Hex(FromBn(expected.get(), a.size())))
                << "n=" << n << "\nb=" << Hex(b) << "\nc=" << Hex(c);
        }
    }
}

TEST_F(BignumDiff, DivModAndMod) {
    Bn q(BN_new()), r(BN_new());
    for (int dn : kSizes) {
        for (int iter = 0; iter < 12; ++iter) {
            // The dividend's width is drawn independently of the divisor's, so it may be narrower
            // than the divisor.
            const int cn = Between(1, 2 * MaxLimbs);
            Number c = Random(cn, Between(0, cn));
            // At least one used limb with a non-zero top keeps the divisor non-zero.
            Number d = Random(dn, Between(1, dn));
            // The first draw per size gets an all-ones top limb, whose high bit is already set.
            if (iter == 0) d[NumLimbCount(d.data(), dn) - 1] = 0xFFFFFFFFU;
            // The quotient gets cn limbs and the remainder dn, the widths NumDivMod is given.
            Number gotQ(static_cast<std::size_t>(cn)), gotR(static_cast<std::size_t>(dn));
            NumDivMod(gotQ.data(), gotR.data(), c.data(), cn, d.data(), dn);
            ASSERT_EQ(BN_div(q.get(), r.get(), ToBn(c).get(), ToBn(d).get(), Ctx.get()), 1);
            ASSERT_EQ(Hex(gotQ), Hex(FromBn(q.get(), gotQ.size())))
                << "cn=" << cn << " dn=" << dn << "\nc=" << Hex(c) << "\nd=" << Hex(d);
            ASSERT_EQ(Hex(gotR), Hex(FromBn(r.get(), gotR.size())))
                << "cn=" << cn << " dn=" << dn << "\nc=" << Hex(c) << "\nd=" << Hex(d);

            // NumMod alone must reproduce NumDivMod's remainder. The 0xCC fill catches limbs it
            // leaves unwritten.
            Number modR(static_cast<std::size_t>(dn), 0xCCCCCCCCU);
            NumMod(modR.data(), c.data(), cn, d.data(), dn);
            ASSERT_EQ(modR, gotR) << "NumMod\nc=" << Hex(c) << "\nd=" << Hex(d);
        }
    }
}

TEST_F(BignumDiff, ModMul) {
    Bn expected(BN_new());
    for (int n : kSizes) {
        for (int iter = 0; iter < 10; ++iter) {
            // Factors need not be reduced: the full double-width product is reduced.
            Number b = Random(n, Between(0, n));
            Number c = Random(n, Between(0, n));
            // At least one significant limb keeps the modulus non-zero.
            Number d = Random(n, Between(1, n));
            Number a(static_cast<std::size_t>(n));
            NumModMul(a.data(), b.data(), c.data(), d.data(), n);
            BN_mod_mul(expected.get(), ToBn(b).get(), ToBn(c).get(), ToBn(d).get(), Ctx.get());
            ASSERT_EQ(Hex(a), Hex(FromBn(expected.get(), a.size())))
                << "n=" << n << "\nb=" << Hex(b) << "\nc=" << Hex(c) << "\nd=" << Hex(d);
            Number square = b;
            // The output aliases both inputs here, so this checks that NumModMul reads its factors
            // before overwriting them.
            NumModMul(square.data(), square.data(), square.data(), d.data(), n);
            BN_mod_mul(expected.get(), ToBn(b).get(), ToBn(b).get(), ToBn(d).get(), Ctx.get());
            ASSERT_EQ(Hex(square), Hex(FromBn(expected.get(), a.size())))
                << "in place\nb=" << Hex(b) << "\nd=" << Hex(d);
        }
    }
}

TEST_F(BignumDiff, ModExp) {
    struct Shape {
        // dn is the modulus width and used its significant limbs. en is the exponent width and
        // eused the most significant exponent limbs drawn.
        int dn, used, en, eused, iterations;
    };
    // The last rows are the costly full-width ones: few iterations there. Odd moduli take the
    // Montgomery path and even ones the division-based one, so the iterations alternate.
    const Shape shapes[] = {
        {1, 1, 1, 1, 30},     {2, 2, 2, 1, 30},      {4, 3, 4, 4, 20},
        {16, 16, 16, 16, 8},  {132, 16, 132, 16, 6}, {132, 32, 132, 32, 2},
        {132, 64, 132, 1, 3}, {257, 257, 257, 2, 2}, {257, 257, 257, 257, 1},
    };
    Bn expected(BN_new());
    for (const auto& s : shapes) {
        for (int iter = 0; iter < s.iterations; ++iter) {
            Number d = Random(s.dn, s.used);
            // Even iterations force an odd modulus and odd iterations an even one.
            d[0] = iter % 2 == 0 ? d[0] | 1U : d[0] & ~1U;
            // The base is below 2^(32 used), not necessarily below d.
            Number b = Random(s.dn, Between(0, s.used));
            Number e = Random(s.en, Between(1, s.eused));
            // With one used limb, clearing or setting bit 0 can make the modulus 0 or 1. Both are
            // replaced by 65537 before the comparison.
            if (d == Number(d.size(), 0) || (s.used == 1 && d[0] == 1)) d[0] = 0x10001;
            Number a(static_cast<std::size_t>(s.dn));
            // The base and the result both have dn limbs; the exponent has en.
            NumModExp(a.data(), b.data(), e.data(), s.en, d.data(), s.dn);
            ASSERT_EQ(
                BN_mod_exp(expected.get(), ToBn(b).get(), ToBn(e).get(), ToBn(d).get(), Ctx.get()),
                1);
            ASSERT_EQ(Hex(a), Hex(FromBn(expected.get(), a.size())))
                << "dn=" << s.dn << " cn=" << s.en << "\nb=" << Hex(b) << "\ne=" << Hex(e)
                << "\nd=" << Hex(d);
            // The public exponent's way gives the same number.
            NumModExpPublic(a.data(), b.data(), e.data(), s.en, d.data(), s.dn);
            ASSERT_EQ(Hex(a), Hex(FromBn(expected.get(), a.size()))) << "public, d=" << Hex(d);
        }
    }
}

// Keys made by OpenSSL, deciphered by the factors and by the private exponent alone: both the
// same number as BN_mod_exp, for bases below, at and above the modulus and at its factors.
TEST_F(BignumDiff, ModExpByTheFactorsMatchesThePlainExponent) {
    // Prime sizes in limbs: 2 gives 64-bit primes and a 128-bit modulus, 32 gives a 2048-bit one.
    const int halves[] = {2, 8, 16, 32};
    Bn e(BN_new()), one(BN_new()), p1(BN_new()), q1(BN_new()), phi(BN_new());
    BN_set_word(e.get(), 65537);
    BN_one(one.get());
    for (int hn : halves) {
        for (int key = 0; key < 2; ++key) {
            Bn p(BN_new()), q(BN_new()), n(BN_new()), d(BN_new());
            Bn dp(BN_new()), dq(BN_new()), qinv(BN_new());
            // Redraws until the primes differ and 65537 has an inverse mod (p-1)(q-1). A failed
            // BN_mod_inverse returns null.
            do {
                p = RandomPrime(hn);
                q = RandomPrime(hn);
                BN_sub(p1.get(), p.get(), one.get());
                BN_sub(q1.get(), q.get(), one.get());
                BN_mul(phi.get(), p1.get(), q1.get(), Ctx.get());
            } while (BN_cmp(p.get(), q.get()) == 0 ||
                     BN_mod_inverse(d.get(), e.get(), phi.get(), Ctx.get()) == nullptr);
            BN_mul(n.get(), p.get(), q.get(), Ctx.get());
            // dp and dq are d reduced mod p-1 and q-1, and qinv is q's inverse mod p: the inputs
            // NumModExpCrt takes.
            BN_mod(dp.get(), d.get(), p1.get(), Ctx.get());
            BN_mod(dq.get(), d.get(), q1.get(), Ctx.get());
            ASSERT_NE(BN_mod_inverse(qinv.get(), q.get(), p.get(), Ctx.get()), nullptr);
            const auto half = static_cast<std::size_t>(hn);
            const Number P = FromBn(p.get(), half), Q = FromBn(q.get(), half);
            const Number DP = FromBn(dp.get(), half), DQ = FromBn(dq.get(), half);
            const Number QI = FromBn(qinv.get(), half);
            const Number N = FromBn(n.get(), 2 * half), D = FromBn(d.get(), 2 * half);
            // TCrtKey holds pointers into these vectors, which stay alive for the rest of this
            // iteration.
            const TCrtKey crt{P.data(), Q.data(), DP.data(), DQ.data(), QI.data(), hn};

            Number wideP = P, wideQ = Q;
            wideP.resize(2 * half);
            wideQ.resize(2 * half);
            // The bases are zero, n itself, p and q widened to n's width, and all ones above n;
            // n-1 and six random values follow.
            std::vector<Number> bases = {Number(2 * half, 0), N, wideP, wideQ,
                                         Number(2 * half, ~0U)};
            Number below = N;
            // n is a product of odd primes and so is odd; subtracting 1 from its low limb never
            // borrows.
            below[0] -= 1;
            bases.push_back(below);
            for (int i = 0; i < 6; ++i) bases.push_back(Random(2 * hn, 2 * hn));
            for (const Number& c : bases) {
                Bn expected(BN_new());
                ASSERT_EQ(BN_mod_exp(expected.get(), ToBn(c).get(), d.get(), n.get(), Ctx.get()),
                          1);
                Number byFactors(2 * half), plain(2 * half);
                // The base and the result both have 2hn limbs, the modulus's width.
                NumModExpCrt(byFactors.data(), c.data(), 2 * hn, crt);
                NumModExp(plain.data(), c.data(), D.data(), 2 * hn, N.data(), 2 * hn);
                const std::string want = Hex(FromBn(expected.get(), 2 * half));
                ASSERT_EQ(Hex(byFactors), want)
                    << "hn=" << hn << "\nc=" << Hex(c) << "\np=" << Hex(P) << "\nq=" << Hex(Q);
                ASSERT_EQ(Hex(plain), want) << "hn=" << hn << "\nc=" << Hex(c);
            }
        }
    }
}

TEST_F(BignumDiff, ModInverseAndGcd) {
    Bn expected(BN_new()), gcd(BN_new());
    for (int n : kSizes) {
        int found = 0;
        // Stops after 6 coprime pairs or 40 draws, whichever comes first.
        for (int iter = 0; iter < 40 && found < 6; ++iter) {
            Number c = Random(n, Between(1, n));
            Number b = Random(n, Between(1, n));
            // The modulus is non-zero by construction; this skips a modulus of 1.
            if (NumLimbCount(c.data(), n) == 1 && c[0] < 2) continue;
            Number g(static_cast<std::size_t>(n));
            NumGcd(g.data(), b.data(), c.data(), n);
            BN_gcd(gcd.get(), ToBn(b).get(), ToBn(c).get(), Ctx.get());
            ASSERT_EQ(Hex(g), Hex(FromBn(gcd.get(), g.size())))
                << "gcd\nb=" << Hex(b) << "\nc=" << Hex(c);
            // Only a coprime pair has an inverse, so only those reach NumModInverse.
            if (!BN_is_one(gcd.get())) continue;
            ++found;
            Number a(static_cast<std::size_t>(n));
            NumModInverse(a.data(), b.data(), c.data(), n);
            ASSERT_NE(BN_mod_inverse(expected.get(), ToBn(b).get(), ToBn(c).get(), Ctx.get()),
                      nullptr);
            ASSERT_EQ(Hex(a), Hex(FromBn(expected.get(), a.size())))
                << "n=" << n << "\nb=" << Hex(b) << "\nc=" << Hex(c);
        }
        EXPECT_GT(found, 0) << "no coprime pair drawn for n=" << n;
    }
    // A common factor must come out of the gcd whole.
    for (int n : {4, 64, 257}) {
        // b and c share the factor f. Each product of two n/2-limb numbers fills n/2*2 limbs: 256
        // for n = 257, leaving the top limb zero.
        Number f = Random(n / 2, n / 2), x = Random(n / 2, n / 2), y = Random(n / 2, n / 2);
        Number b(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
        NumMul(b.data(), f.data(), x.data(), n / 2);
        NumMul(c.data(), f.data(), y.data(), n / 2);
        Number g(static_cast<std::size_t>(n));
        NumGcd(g.data(), b.data(), c.data(), n);
        BN_gcd(gcd.get(), ToBn(b).get(), ToBn(c).get(), Ctx.get());
        EXPECT_EQ(Hex(g), Hex(FromBn(gcd.get(), g.size()))) << "b=" << Hex(b) << "\nc=" << Hex(c);
    }
}

TEST_F(BignumDiff, LimbMulAndDivAgainstWideArithmetic) {
    for (int iter = 0; iter < 20000; ++iter) {
        const Limb x = RandomLimb(), y = RandomLimb();
        Limb p[2];
        LimbMul(p, x, y);
        const std::uint64_t product = std::uint64_t{x} * y;
        ASSERT_EQ(p[0], static_cast<Limb>(product)) << x << " * " << y;
        ASSERT_EQ(p[1], static_cast<Limb>(product >> 32)) << x << " * " << y;

        // Setting bit 16 keeps the divisor at or above 65536.
        Limb c = RandomLimb() | 0x00010000U; // high 16 bits non-zero
        // A high word below c keeps the dividend below c*2^32, so the quotient fits in one limb.
        const Limb b[2] = {RandomLimb(), static_cast<Limb>(Rng() % c)};
        const std::uint64_t dividend = (std::uint64_t{b[1]} << 32) | b[0];
        ASSERT_EQ(LimbDiv(b, c), static_cast<Limb>(dividend / c))
            << std::hex << b[1] << ":" << b[0] << " / " << c;
    }
}

} // namespace
} // namespace velkor
