// MISTY1, the 64-bit block cipher with a 128-bit key by Matsui (Mitsubishi Electric), as RFC 2994
// describes it: eight rounds of FO with the FL layers before every second round and at the end.
#pragma once

#include "cipher/Cipher.h"

namespace velkor {

// The block is two big-endian 32-bit halves D0 (the first four bytes) and D1; the cipher text
// is D1 then D0, as the RFC forms it. The key is K[0..15] in the order given, a shorter key is
// padded with zeros. The key schedule holds the RFC's EK[0..15] (EK[16..31] are only the two
// fields of EK[8..15], which FI takes apart itself), one 16-bit value per word.
class TCipher_Misty : public TCipher {
    VELKOR_CIPHER_CLASS(TCipher_Misty)
public:
    explicit TCipher_Misty(TProtectionRef protection = nullptr)
        : TCipher(Class(), std::move(protection)) {}

    static constexpr int kBlockSize = 8;
    static constexpr int kKeySize = 16;
    static constexpr int kKeyScheduleSize = 16 * 4;

    void Init(const void* key, int size, const void* iv) override;
    void EncipherBlock(void* block) override;
    void DecipherBlock(void* block) override;
};

} // namespace velkor
