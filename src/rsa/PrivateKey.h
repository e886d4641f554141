// A private key as the merchant keeps it: the key text, and for a pair made in this process the
// numbers that decipher by the Chinese remainder theorem. Both are key material: move-only and
// wiped when they go or are replaced.
#pragma once

#include "base/Bytes.h"
#include "base/Secret.h"
#include "rsa/Bignum.h"

#include <memory>

namespace velkor {

// Half of the largest modulus (2048 bits) in limbs.
inline constexpr int MaxHalfLimbs = 32;

struct TRsaFactors {
    int HalfLimbs = 0;
    Limb P[MaxHalfLimbs] = {};
    Limb Q[MaxHalfLimbs] = {};
    Limb DP[MaxHalfLimbs] = {};   // d mod (P - 1)
    Limb DQ[MaxHalfLimbs] = {};   // d mod (Q - 1)
    Limb QInv[MaxHalfLimbs] = {}; // Q^-1 mod P

    TRsaFactors() = default;
    TRsaFactors(const TRsaFactors&) = delete;
    TRsaFactors& operator=(const TRsaFactors&) = delete;
    ~TRsaFactors();

    TCrtKey Key() const { return {P, Q, DP, DQ, QInv, HalfLimbs}; }
    std::unique_ptr<TRsaFactors> Clone() const;
};

class TRsaPrivateKey {
public:
    TRsaPrivateKey() = default;
    // A key known only as its text (read from a file, a test's fixed key): deciphers with the
    // private exponent. Implicit, so that a text goes wherever a key does.
    TRsaPrivateKey(SecretBytes&& text) noexcept : FText(std::move(text)) {} // NOLINT
    TRsaPrivateKey(SecretBytes&& text, std::unique_ptr<TRsaFactors> factors) noexcept
        : FText(std::move(text)), FFactors(std::move(factors)) {}
    TRsaPrivateKey(TRsaPrivateKey&&) noexcept = default;
    TRsaPrivateKey& operator=(TRsaPrivateKey&&) noexcept = default;

    // A new text drops the factors: they belong to the old one.
    void Assign(BytesView text) {
        FFactors.reset();
        FText.Assign(text);
    }
    void Wipe() noexcept {
        FFactors.reset();
        FText.Wipe();
    }

    const Bytes& Get() const noexcept { return FText.Get(); }
    BytesView View() const noexcept { return FText.View(); }
    std::size_t size() const noexcept { return FText.size(); }
    bool empty() const noexcept { return FText.empty(); }
    // Null for a key known only as text.
    const TRsaFactors* Factors() const noexcept { return FFactors.get(); }

private:
    SecretBytes FText;
    std::unique_ptr<TRsaFactors> FFactors;
};

} // namespace velkor
