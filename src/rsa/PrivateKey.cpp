/*
 * Wipes a private key's Chinese remainder theorem numbers over their full storage when the holder
 * goes, and gives a separate heap copy of them, since the type itself cannot be copied.
 */
#include "rsa/PrivateKey.h"

#include "base/Wipe.h"

#include <algorithm>

namespace velkor {

TRsaFactors::~TRsaFactors() {
    for (Limb* number : {P, Q, DP, DQ, QInv}) SecureWipe(number, sizeof(Limb) * MaxHalfLimbs);
    HalfLimbs = 0;
}

std::unique_ptr<TRsaFactors> TRsaFactors::Clone() const {
    auto copy = std::make_unique<TRsaFactors>();
    copy->HalfLimbs = HalfLimbs;
    std::copy_n(P, MaxHalfLimbs, copy->P);
    std::copy_n(Q, MaxHalfLimbs, copy->Q);
    std::copy_n(DP, MaxHalfLimbs, copy->DP);
    std::copy_n(DQ, MaxHalfLimbs, copy->DQ);
    std::copy_n(QInv, MaxHalfLimbs, copy->QInv);
    return copy;
}

} // namespace velkor
