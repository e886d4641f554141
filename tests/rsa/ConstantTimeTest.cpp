// The secret exponentiations under valgrind with the secrets marked undefined (memcheck's
// client requests): memcheck then reports every branch and every memory address that depends
// on a secret bit, and the ctest entry that runs this program under valgrind fails on any
// report. Run without valgrind, the requests do nothing and the tests only check the numbers.
#include "rsa/Bignum.h"

#include <gtest/gtest.h>

#include <valgrind/memcheck.h>

#include <random>
#include <vector>

namespace velkor {
namespace {

using Number = std::vector<Limb>;

void Secret(Number& x) {
    VALGRIND_MAKE_MEM_UNDEFINED(x.data(), x.size() * sizeof(Limb));
}
void Public(Number& x) {
    VALGRIND_MAKE_MEM_DEFINED(x.data(), x.size() * sizeof(Limb));
}

// A fixed 512-bit key: p, q with their top two bits set, and the CRT numbers.
struct TKey {
    Number P, Q, N, D, DP, DQ, QInv;
};

TKey FixedKey() {
    // 2^256 - 189 and 2^256 - 357 are prime; d for e = 65537 and the rest from them.
    TKey k;
    k.P = Number(8, 0xFFFFFFFFU);
    k.P[0] = 0xFFFFFF43U;
    k.Q = Number(8, 0xFFFFFFFFU);
    k.Q[0] = 0xFFFFFE9BU;
    k.N.resize(16);
    NumMul(k.N.data(), k.P.data(), k.Q.data(), 8);
    Number one(16, 0), p1(8), q1(8), phi(16), e(16, 0);
    one[0] = 1;
    e[0] = 65537;
    NumSub(p1.data(), k.P.data(), one.data(), 8);
    NumSub(q1.data(), k.Q.data(), one.data(), 8);
    NumMul(phi.data(), p1.data(), q1.data(), 8);
    k.D.resize(16);
    NumModInverse(k.D.data(), e.data(), phi.data(), 16);
    k.DP.resize(8);
    k.DQ.resize(8);
    k.QInv.resize(8);
    NumMod(k.DP.data(), k.D.data(), 16, p1.data(), 8);
    NumMod(k.DQ.data(), k.D.data(), 16, q1.data(), 8);
    NumModInverse(k.QInv.data(), k.Q.data(), k.P.data(), 8);
    return k;
}

TEST(ConstantTime, PrivateExponentSteersNoBranchAndNoAddress) {
    TKey k = FixedKey();
    std::mt19937 rng(5);
    Number m(16);
    for (Limb& x : m) x = static_cast<Limb>(rng());
    Number expected(16), a(16);
    NumModExp(expected.data(), m.data(), k.D.data(), 16, k.N.data(), 16);
    Secret(k.D);
    NumModExp(a.data(), m.data(), k.D.data(), 16, k.N.data(), 16);
    Public(a);
    EXPECT_EQ(a, expected);
}

TEST(ConstantTime, FactorsSteerNoBranchAndNoAddress) {
    TKey k = FixedKey();
    std::mt19937 rng(6);
    Number c(16);
    for (Limb& x : c) x = static_cast<Limb>(rng());
    Number expected(16), a(16);
    NumModExp(expected.data(), c.data(), k.D.data(), 16, k.N.data(), 16);
    for (Number* x : {&k.P, &k.Q, &k.DP, &k.DQ, &k.QInv}) Secret(*x);
    NumModExpCrt(a.data(), c.data(), 16,
                 {k.P.data(), k.Q.data(), k.DP.data(), k.DQ.data(), k.QInv.data(), 8});
    Public(a);
    EXPECT_EQ(a, expected);
}

} // namespace
} // namespace velkor
