// MISTY1: its sizes, short keys padded with zeros, the RFC's CBC example through the framework's
// cmCBC, its registry name and note, and a differential check against Botan's MISTY1. The RFC's
// ECB example is in tests/data/ciphers/misty1.vec.
#include "cipher/Misty.h"

#include "cipher/CipherManager.h"

#include "BlockReference.h"

#include <botan/block_cipher.h>

#include <gtest/gtest.h>

using namespace velkor;
using velkor::test::Hex;
using velkor::test::U8;
using velkor::test::Unhex;

namespace {

constexpr auto Encipher = &test::Enciphered<TCipher_Misty>;

// The reference: Botan's MISTY1 enciphers one 8-byte block; it takes only 16-byte keys, so callers
// pad shorter ones first.
Bytes BotanMisty(const Bytes& key, const Bytes& block) {
    auto c = Botan::BlockCipher::create_or_throw("MISTY1");
    c->set_key(U8(key), key.size());
    Bytes out(8, '\0');
    c->encrypt(U8(block), U8(out));
    return out;
}

} // namespace

TEST(Misty, Sizes) {
    EXPECT_EQ(TCipher_Misty::Class()->ClassName(), "TCipher_Misty");
    EXPECT_EQ(TCipher_Misty::Class()->BlockSize(), 8);
    EXPECT_EQ(TCipher_Misty::Class()->KeySize(), 16);
}

TEST(Misty, ShortKeysArePaddedWithZerosAndLongOnesCut) {
    const Bytes block = Unhex("0123456789ABCDEF");
    const Bytes key = Unhex("00112233445566778899AABBCCDDEEFF");
    // Each short key must encipher as Botan does under the same key padded with zeros to 16 bytes;
    // a length of 0 is the empty key.
    for (std::size_t given : {0, 1, 7, 15}) {
        SCOPED_TRACE(given);
        const Bytes padded = key.substr(0, given) + Bytes(16 - given, '\0');
        EXPECT_EQ(Hex(Encipher(key.substr(0, given), block)), Hex(BotanMisty(padded, block)));
    }
    // Bytes past the 16th are ignored.
    EXPECT_EQ(Encipher(key + "extra", block), Encipher(key, block));
}

TEST(Misty, RfcCbcExampleThroughTheFrameworksCbcMode) {
    // RFC 2994, Appendix A: CBC with IV 0102030405060708 over two whole blocks, no padding.
    const Bytes key = Unhex("00112233445566778899AABBCCDDEEFF");
    const Bytes iv = Unhex("0102030405060708");
    const Bytes plain = Unhex("0123456789ABCDEFFEDCBA9876543210");
    const Bytes cipher = Unhex("461C1E879C18C27FB9ADF2D80C89031F");
    TCipher_Misty c;
    c.SetMode(TCipherMode::cmCBC);
    c.Init(key.data(), static_cast<int>(key.size()), iv.data());
    Bytes out(plain.size(), '\0');
    // Both blocks are enciphered in one call, the second chained to the first block's cipher text.
    c.EncipherBuffer(plain.data(), out.data(), out.size());
    EXPECT_EQ(Hex(out), Hex(cipher));
    // This brings the chain back to the IV, so deciphering starts from the state enciphering
    // started from; otherwise the first block would chain from the last cipher text.
    c.ResetChain();
    c.DecipherBuffer(cipher.data(), out.data(), out.size());
    EXPECT_EQ(Hex(out), Hex(plain));
}

TEST(Misty, SameAsBotan) {
    // Only 16-byte keys are compared, the one length Botan takes.
    test::ExpectSameAsReference(TCipher_Misty::Class(), {16}, 2000, BotanMisty, 31001);
}

TEST(Misty, SelectedByItsNameWithItsNoteAndKeyBits) {
    // The display name in any case, and the class name with or without its prefix, all select
    // MISTY1.
    for (const char* name : {"Misty 1", "misty 1", "Misty", "TCipher_Misty"}) {
        SCOPED_TRACE(name);
        TCipherManager m;
        m.SetAlgorithm(name);
        EXPECT_EQ(m.Cipher().ClassType(), TCipher_Misty::Class());
        EXPECT_EQ(m.Algorithm(), "Misty 1");
        // The description joins the note with the key size in bits: 16 bytes times 8 gives 128.
        EXPECT_EQ(m.Description(), "free for non-commercial, 128bit Key");
    }
}
