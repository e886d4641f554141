// MARS, IBM's AES submission (Burwick, Coppersmith, D'Avignon, Gennaro, Halevi, Jutla, Matyas,
// O'Connor, Peyravian, Safford, Zunic), in its revised form of September 1999 with the tweaked
// key expansion: 16-byte blocks, keys of 4 to 14 words (16 to 56 bytes).
#pragma once

#include "cipher/Cipher.h"

namespace velkor {

// Blocks and keys are read as little-endian 32-bit words, as the designers define it for byte
// streams. The key is taken at its own length in words, because the expansion depends on the
// word count n: a key shorter than 16 bytes is padded with zeros to 16, a length that is not a
// multiple of 4 with zeros to the next word. The key schedule holds the 40 expanded key words
// K[0..39]; the multiplication words K[5], K[7], ..., K[35] already carry their fix-up.
class TCipher_Mars : public TCipher {
    VELKOR_CIPHER_CLASS(TCipher_Mars)
public:
    explicit TCipher_Mars(TProtectionRef protection = nullptr)
        : TCipher(Class(), std::move(protection)) {}

    static constexpr int kBlockSize = 16;
    static constexpr int kKeySize = 56;
    static constexpr int kKeyScheduleSize = 40 * 4;

    void Init(const void* key, int size, const void* iv) override;
    void EncipherBlock(void* block) override;
    void DecipherBlock(void* block) override;
};

} // namespace velkor
