// MARS: its sizes, keys taken at their own length in words, the expanded keys and the Monte
// Carlo records of the designers' files, its registry name and note, and a differential check
// against Crypto++'s MARS. The designers' known answers are in tests/data/ciphers/mars.vec.
#include "cipher/Mars.h"

#include "cipher/CipherManager.h"

#include "BlockReference.h"

#include <cryptopp/mars.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace velkor;
using velkor::test::Hex;
using velkor::test::U8;
using velkor::test::Unhex;

namespace {

constexpr auto Encipher = &test::Enciphered<TCipher_Mars>;

Bytes CryptoppMars(const Bytes& key, const Bytes& block) {
    CryptoPP::MARS::Encryption e(U8(key), key.size());
    Bytes out(16, '\0');
    e.ProcessBlock(U8(block), U8(out));
    return out;
}

// The key schedule's 40 words as the designers print them, in hex.
std::string ExpandedKey(const TCipher_Mars& c) {
    std::uint32_t k[40];
    std::memcpy(k, c.KeySchedule(), sizeof k);
    std::string text;
    for (std::uint32_t w : k) {
        char word[9];
        std::snprintf(word, sizeof word, "%08X", w);
        text += word;
    }
    return text;
}

} // namespace

TEST(Mars, Sizes) {
    EXPECT_EQ(TCipher_Mars::Class()->ClassName(), "TCipher_Mars");
    EXPECT_EQ(TCipher_Mars::Class()->BlockSize(), 16);
    EXPECT_EQ(TCipher_Mars::Class()->KeySize(), 56);
}

TEST(Mars, ExpandedKeysOfTheDesignersVariableKeyFile) {
    // The key expansion alone, the multiplication words' fix-up included: a fault there shows
    // here as the word it spoils, before it shows as a wrong cipher text.
    int checked = 0;
    for (const auto& r : test::ReadVectors("ciphers/mars.vec", "Mars: variable key")) {
        if (!r.Has("K0")) continue;
        SCOPED_TRACE("mars.vec:" + std::to_string(r.Line));
        const Bytes key = Unhex(r["Key"]);
        TCipher_Mars c;
        c.Init(key.data(), static_cast<int>(key.size()), nullptr);
        EXPECT_EQ(ExpandedKey(c), Hex(Unhex(r["K0"] + r["K10"] + r["K20"] + r["K30"])));
        ++checked;
    }
    // Every eighth record and the last of each key size: 17 + 25 + 33.
    EXPECT_EQ(checked, 75);
}

TEST(Mars, DesignersMonteCarloRecords) {
    // The first records of ecb_e_m.txt and ecb_d_m.txt for each key size: 10,000 blocks in a
    // row under one key, each the cipher (or plain) text of the one before.
    struct Case {
        const char *Key, *In, *Out;
        bool Encipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "F28C7E672247DE249C04BE791BCE4065", true},
        {"F28C7E672247DE249C04BE791BCE4065", "F28C7E672247DE249C04BE791BCE4065",
         "244B2EFC4CEA683726D23F96F94B8F45", true},
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "7DE0F972F0053446F23350E0CF78F6F2", false},
        {"7DE0F972F0053446F23350E0CF78F6F2", "7DE0F972F0053446F23350E0CF78F6F2",
         "A90334A0C14055B8955BE66241DE0843", false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.Key) + (t.Encipher ? " enciphering" : " deciphering"));
        const Bytes key = Unhex(t.Key);
        TCipher_Mars c;
        c.Init(key.data(), static_cast<int>(key.size()), nullptr);
        Bytes block = Unhex(t.In);
        for (int i = 0; i < 10000; ++i) {
            if (t.Encipher)
                c.EncipherBlock(block.data());
            else
                c.DecipherBlock(block.data());
        }
        EXPECT_EQ(Hex(block), t.Out);
    }
}

TEST(Mars, KeysAreTakenInWholeWordsAtTheirOwnLength) {
    const Bytes block = Unhex("00112233445566778899AABBCCDDEEFF");
    Bytes key;
    for (int i = 0; i < 56; ++i) key += static_cast<char>(0x3D * i + 11);
    // The expansion counts the key's words, so a fifth word of zeros is another key.
    EXPECT_NE(Encipher(key.substr(0, 16), block),
              Encipher(key.substr(0, 16) + Bytes(4, '\0'), block));
    // Shorter keys are padded with zeros to whole words, and to four words at least.
    struct Case {
        std::size_t given, padded;
    };
    for (Case c :
         {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{17, 20}, Case{30, 32}, Case{53, 56}}) {
        SCOPED_TRACE(c.given);
        const Bytes padded = key.substr(0, c.given) + Bytes(c.padded - c.given, '\0');
        EXPECT_EQ(Hex(Encipher(key.substr(0, c.given), block)), Hex(Encipher(padded, block)));
    }
    // Crypto++ takes keys of 16 to 56 bytes in steps of 8: a padded 30-byte key is a 32-byte one.
    EXPECT_EQ(Hex(Encipher(key.substr(0, 30), block)),
              Hex(CryptoppMars(key.substr(0, 30) + Bytes(2, '\0'), block)));
    EXPECT_EQ(Encipher(key + "extra", block), Encipher(key, block));
}

TEST(Mars, SameAsCryptoppAtTheKeyLengthsItTakes) {
    const auto lengths = test::KeyLengths(
        0, 56, [](std::size_t n) { return CryptoPP::MARS::Encryption().IsValidKeyLength(n); });
    ASSERT_FALSE(lengths.empty());
    test::ExpectSameAsReference(TCipher_Mars::Class(), lengths, 100, CryptoppMars, 30001);
}

TEST(Mars, SelectedByItsNameWithItsNoteAndKeyBits) {
    for (const char* name : {"Mars", "MARS", "TCipher_Mars"}) {
        SCOPED_TRACE(name);
        TCipherManager m;
        m.SetAlgorithm(name);
        EXPECT_EQ(m.Cipher().ClassType(), TCipher_Mars::Class());
        EXPECT_EQ(m.Algorithm(), "Mars");
        EXPECT_EQ(m.Description(), "Patented, 448bit Key");
    }
}
