// The hash framework: the MD4 family's padding and continuation, the class tree, DigestOf,
// the protection hook and TMAC, the run actions, the wipe at destruction, and differential
// tests against OpenSSL.
#include "hash/Hashes.h"
#include "hash/StringFormat.h"

#include "OpenSslDigest.h"
#include "RecordingProtection.h"
#include "TestVectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <random>

namespace velkor {
namespace {

using test::Hex;
using test::OpenSslDigest;
using test::TRecordingProtection;
using test::Unhex;

// Reads DigestSize bytes straight from DigestData.
std::string Digest(THash& h) {
    return BytesOf(h.DigestData(), h.DigestSize());
}

// fmtCopy returns the raw digest bytes without encoding, and no protection is passed.
std::string DigestOfText(THashClass c, const std::string& data) {
    return DigestOf(c, data, nullptr, fmtCopy);
}

// Each char takes the low 8 bits of one mt19937 output; a fixed seed makes the input repeatable.
std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Counts the blocks the family compresses.
class TCountingMD5 : public THash_MD5 {
public:
    using THash_MD5::THash_MD5;
    // CompressBlock calls since construction; tests compare it before and after Feed or Finish.
    int Blocks = 0;

protected:
    // Counts, then compresses exactly as MD5 does, so the digest stays that of plain MD5.
    void CompressBlock(const std::uint8_t* block) override {
        ++Blocks;
        THash_MD5::CompressBlock(block);
    }
};

// --- the family ----------------------------------------------------------------------------

TEST(HashFamily, SHA0OfAbcDiffersFromSHA1) {
    // SHA and SHA1 sit in one class line and both give 20 bytes, yet their digests of "abc"
    // differ.
    EXPECT_EQ(Hex(DigestOfText(THash_SHA::Class(), "abc")),
              "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880");
    EXPECT_EQ(Hex(DigestOfText(THash_SHA1::Class(), "abc")),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(HashFamily, LengthsAroundTheBlockEndCloseWithOneOrTwoBlocks) {
    // 55 bytes leave room for the bit count; 56 and more need a block of their own.
    struct Case {
        std::size_t Length;
        int FinalBlocks;
    };
    // The padding adds at least 9 bytes to a 64-byte block: 55+9=64 fits in one; 56+9 and 63+9
    // need two; 64 is compressed in full by Feed, so Finish pads one block; 65 leaves 1 byte,
    // again one block.
    for (Case c : {Case{55, 1}, Case{56, 2}, Case{63, 2}, Case{64, 1}, Case{65, 1}}) {
        SCOPED_TRACE(c.Length);
        std::string in(c.Length, 'x');
        TCountingMD5 h;
        h.Start();
        h.Feed(in.data(), in.size());
        // Blocks compressed by Feed alone; the difference after Finish is what the padding cost.
        int fed = h.Blocks;
        h.Finish();
        EXPECT_EQ(h.Blocks - fed, c.FinalBlocks);
        EXPECT_EQ(Hex(Digest(h)), Hex(*OpenSslDigest("MD5", in)));
        // The same lengths for the other family members, each checked only where OpenSSL offers
        // the algorithm.
        for (auto [cls, name] :
             {std::pair{THash_SHA1::Class(), "SHA1"}, std::pair{THash_MD4::Class(), "MD4"},
              std::pair{THash_RipeMD160::Class(), "RIPEMD160"}}) {
            auto ref = OpenSslDigest(name, in);
            if (ref) {
                EXPECT_EQ(Hex(DigestOfText(cls, in)), Hex(*ref)) << name;
            }
        }
    }
}

TEST(HashFamily, WholeBlocksAreCompressedStraightFromTheInput) {
    // Three whole 64-byte blocks plus 10 bytes.
    std::string in(64 * 3 + 10, 'q');
    TCountingMD5 h;
    h.Start();
    h.Feed(in.data(), 5);
    EXPECT_EQ(h.Blocks, 0); // a partial block only waits in the buffer
    // The remaining 197 bytes: 59 complete the buffered block, 128 make two more, and 10 wait, so
    // three blocks in all.
    h.Feed(in.data() + 5, in.size() - 5);
    EXPECT_EQ(h.Blocks, 3);
}

TEST(HashFamily, SplitFeedingAndEmptyFeedsChangeNothing) {
    for (THashClass c : {THash_MD5::Class(), THash_SHA::Class(), THash_RipeMD256::Class()}) {
        THashRef h = c->Create();
        h->Start();
        h->Feed("ab", 2);
        // Both an empty string and a null pointer with zero length must leave the state unchanged.
        h->Feed("", 0);
        h->Feed(nullptr, 0);
        h->Feed("c", 1);
        h->Finish();
        EXPECT_EQ(Digest(*h), DigestOfText(c, "abc")) << c->ClassName();
    }
}

TEST(HashFamily, SecondFinishPadsAgainAndStartReproduces) {
    for (THashClass c : {THash_MD5::Class(), THash_SHA::Class(), THash_SHA1::Class(),
                         THash_MD4::Class(), THash_RipeMD160::Class(), THash_RipeMD256::Class()}) {
        SCOPED_TRACE(c->ClassName());
        THashRef h = c->Create();
        h->Start();
        h->Feed("abc", 3);
        h->Finish();
        const std::string first = Digest(*h);
        EXPECT_EQ(Digest(*h), first) << "the digest stays readable";
        // A second Finish pads the finished state again, so the digest changes.
        h->Finish();
        EXPECT_NE(Digest(*h), first);
        // Start restores the starting state, which brings the first digest back.
        h->Start();
        h->Feed("abc", 3);
        h->Finish();
        EXPECT_EQ(Digest(*h), first);
    }
}

TEST(HashFamily, FeedingAfterFinishContinuesFromTheFinishedState) {
    // The keystream runs depend on it: the digest is the chaining state, not a copy.
    THash_MD5 h;
    h.Start();
    h.Feed("abc", 3);
    h.Finish();
    // "d" goes on from the finished state, so the result differs from the digest of "abcd" worked
    // out from scratch.
    h.Feed("d", 1);
    h.Finish();
    const std::string continued = Digest(h);
    h.Start();
    h.Feed("abcd", 4);
    h.Finish();
    EXPECT_NE(continued, Digest(h));
}

// --- classes ---------------------------------------------------------------------------------

TEST(HashClasses, TreeNamesAndSizes) {
    struct Case {
        THashClass Class;
        const char* Name;
        THashClass Parent;
        std::size_t Size;
    };
    // THash is the root, with no parent and a digest size of 0; SHA descends from RipeMD160 rather
    // than straight from MD4, and SHA1 from SHA.
    for (Case c : {Case{THash::Class(), "THash", nullptr, 0},
                   Case{THash_MD4::Class(), "THash_MD4", THash::Class(), 16},
                   Case{THash_MD5::Class(), "THash_MD5", THash_MD4::Class(), 16},
                   Case{THash_RipeMD160::Class(), "THash_RipeMD160", THash_MD4::Class(), 20},
                   Case{THash_SHA::Class(), "THash_SHA", THash_RipeMD160::Class(), 20},
                   Case{THash_SHA1::Class(), "THash_SHA1", THash_SHA::Class(), 20},
                   Case{THash_RipeMD256::Class(), "THash_RipeMD256", THash_MD4::Class(), 32}}) {
        EXPECT_EQ(c.Class->ClassName(), c.Name);
        EXPECT_EQ(c.Class->ClassParent(), c.Parent) << c.Name;
        EXPECT_EQ(c.Class->DigestSize(), c.Size) << c.Name;
        THashRef h = c.Class->Create();
        EXPECT_EQ(h->ClassType(), c.Class) << c.Name;
        EXPECT_EQ(h->DigestSize(), c.Size) << c.Name;
    }
    // InheritsFrom holds for the class itself and follows the chain SHA1, SHA, RipeMD160, MD4.
    EXPECT_TRUE(THash_SHA1::Class()->InheritsFrom(THash_MD4::Class()));
    EXPECT_TRUE(THash_SHA1::Class()->InheritsFrom(THash_SHA1::Class()));
    EXPECT_FALSE(THash_MD5::Class()->InheritsFrom(THash_SHA::Class()));
    // The class tree matches the C++ hierarchy: what SHA1's class creates is a THash_RipeMD160.
    EXPECT_TRUE(dynamic_cast<THash_RipeMD160*>(THash_SHA1::Class()->Create().get()) != nullptr);
}

TEST(HashClasses, DigestOfWritesTheFormat) {
    // fmtHEX gives upper-case hex, 32 characters for MD5's 16 bytes.
    EXPECT_EQ(DigestOf(THash_MD5::Class(), "abc", nullptr, fmtHEX),
              "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(DigestOf(THash_SHA::Class(), "abc", nullptr, fmtHEX).size(), 40U);
    EXPECT_EQ(DigestOf(THash_MD5::Class(), "abc", nullptr, fmtCopy),
              Unhex("900150983CD24FB0D6963F7D28E17F72"));
    // A null class gives an empty string, while an unknown format number such as 99 throws
    // EStringFormat.
    EXPECT_EQ(DigestOf(nullptr, "abc", nullptr, fmtHEX), "");
    EXPECT_THROW(DigestOf(THash_MD5::Class(), "abc", nullptr, 99), EStringFormat);
}

TEST(HashClasses, DestructionZeroesTheDigest) {
    // Placement new into a local buffer lets the test read the object's bytes after its destructor
    // has run, while the memory stays in place.
    alignas(THash_SHA1) unsigned char storage[sizeof(THash_SHA1)];
    auto* h = new (storage) THash_SHA1();
    h->Start();
    h->Feed("secret", 6);
    h->Finish();
    // The digest's offset inside the object, so the same 20 bytes can be read after destruction.
    const std::size_t offset = static_cast<std::size_t>(h->DigestData() - storage);
    ASSERT_NE(Hex(BytesOf(storage + offset, 20)), std::string(40, '0'));
    // Runs only the destructor; the storage stays readable.
    h->~THash_SHA1();
    EXPECT_EQ(Hex(BytesOf(storage + offset, 20)), std::string(40, '0'));
}

// --- differential ----------------------------------------------------------------------------

TEST(HashDifferential, RandomLengthsAgainstOpenSsl) {
    // A fixed seed feeds the same inputs on every run.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<std::size_t> length(0, 10000);
    struct Kind {
        THashClass Class;
        const char* Name;
    };
    for (Kind k : {Kind{THash_MD5::Class(), "MD5"}, Kind{THash_SHA1::Class(), "SHA1"},
                   Kind{THash_RipeMD160::Class(), "RIPEMD160"}, Kind{THash_MD4::Class(), "MD4"}}) {
        // An empty input is the probe: no result means OpenSSL lacks the algorithm.
        if (!OpenSslDigest(k.Name, "")) {
            // Only MD4 may be missing, when OpenSSL's legacy provider is not installed.
            ASSERT_STREQ(k.Name, "MD4") << "OpenSSL has no " << k.Name;
            // GTEST_SKIP ends the whole test, which is why MD4 comes last in the list: the kinds
            // before it have already been checked.
            GTEST_SKIP() << "OpenSSL offers no MD4 here (legacy provider missing); MD4 is still "
                            "checked against the RFC 1320 vectors";
        }
        for (int i = 0; i < 60; ++i) {
            // The first input of each kind is empty, the rest have random lengths up to 10000.
            std::size_t n = i == 0 ? 0 : length(rng);
            std::string in = RandomBytes(rng, n);
            THashRef h = k.Class->Create();
            h->Start();
            // Feed in random pieces so that buffering is exercised as well.
            for (std::size_t at = 0; at < n;) {
                // Pieces of 0 to 199 bytes; a zero-sized piece feeds nothing and the loop draws
                // again.
                std::size_t piece = std::min<std::size_t>(n - at, rng() % 200);
                h->Feed(in.data() + at, piece);
                at += piece;
            }
            h->Finish();
            // The input's hex is printed on failure so that the case can be run again.
            ASSERT_EQ(Hex(Digest(*h)), Hex(*OpenSslDigest(k.Name, in)))
                << k.Name << " length " << n << " input " << Hex(in);
        }
    }
}

// --- the protection hook and TMAC --------------------------------------------------------------

TEST(HashHook, AnotherProtectionObscuresTheDigestAtFinishOnly) {
    auto inverter = std::make_shared<TRecordingProtection>();
    // With Invert set the recording protection flips the bytes it handles, as the expected digest
    // below shows.
    inverter->Invert = true;
    THash_MD5 h(inverter);
    h.Start();
    EXPECT_TRUE(inverter->Calls.empty()) << "Start does not reach a plain protection";
    h.Feed("abc", 3);
    h.Finish();
    std::string expected = Unhex("900150983CD24FB0D6963F7D28E17F72");
    for (char& c : expected) c = static_cast<char>(~c);
    EXPECT_EQ(Hex(Digest(h)), Hex(expected));
    // Only Finish reaches the protection, with one 16-byte chunk, the MD5 digest, between a start
    // and a finish.
    EXPECT_EQ(inverter->Calls, (std::vector<std::string>{"start 2", "chunk 16", "finish 2"}));
}

TEST(HashHook, MacKeysTheStartingState) {
    const std::string plain = DigestOfText(THash_MD5::Class(), "message");
    auto digestWith = [](std::shared_ptr<TMAC> mac) {
        return DigestOf(THash_MD5::Class(), "message", mac, fmtCopy);
    };
    // An empty password leaves the starting state unkeyed, so the plain digest comes out.
    EXPECT_EQ(digestWith(std::make_shared<TMAC>("")), plain) << "no password, no key";
    const std::string keyed = digestWith(std::make_shared<TMAC>("password"));
    EXPECT_NE(keyed, plain);
    EXPECT_EQ(digestWith(std::make_shared<TMAC>("password")), keyed);
    auto mac = std::make_shared<TMAC>("other");
    EXPECT_NE(digestWith(mac), keyed);
    // SetPassword changes the key of the same TMAC, which then gives the digest keyed with
    // "password".
    mac->SetPassword("password");
    EXPECT_EQ(mac->Password(), "password");
    EXPECT_EQ(digestWith(mac), keyed);

    // The key is the password's digest XOR-ed into the starting words.
    THash_MD5 manual;
    manual.Start();
    const std::string key = DigestOfText(THash_MD5::Class(), "password");
    // XORs the 16 key bytes into MD5's 16 starting bytes right after Start, as the MAC is expected
    // to do.
    for (std::size_t i = 0; i < 16; ++i)
        manual.DigestData()[i] ^= static_cast<std::uint8_t>(key[i]);
    manual.Feed("message", 7);
    manual.Finish();
    EXPECT_EQ(Digest(manual), keyed);
}

TEST(HashHook, MacPassesTheDigestThroughItsOwnProtection) {
    auto inverter = std::make_shared<TRecordingProtection>();
    inverter->Invert = true;
    // An empty password keys nothing, so the only change is the MAC's own protection inverting the
    // digest.
    auto mac = std::make_shared<TMAC>("", inverter);
    std::string inverted = DigestOfText(THash_SHA1::Class(), "abc");
    for (char& c : inverted) c = static_cast<char>(~c);
    EXPECT_EQ(Hex(DigestOf(THash_SHA1::Class(), "abc", mac, fmtCopy)), Hex(inverted));
}

TEST(HashHook, MacWipesItsPasswordWhenDestroyed) {
    alignas(TMAC) unsigned char storage[sizeof(TMAC)];
    auto* mac = new (storage) TMAC("pw-short");
    const auto* at = reinterpret_cast<const unsigned char*>(mac->Password().data());
    // A short password lives inside the object itself, so its bytes can be read afterwards.
    ASSERT_TRUE(at >= storage && at + 8 <= storage + sizeof storage);
    // The password's place inside the object, so its bytes can be read after destruction.
    const std::size_t offset = static_cast<std::size_t>(at - storage);
    mac->~TMAC();
    // After the destructor all eight password bytes read as zero.
    EXPECT_EQ(Hex(BytesOf(storage + offset, 8)), std::string(16, '0'));
}

// --- runs --------------------------------------------------------------------------------------

TEST(HashRuns, MeasureOverAStreamGivesTheDigest) {
    std::mt19937 rng(7);
    std::string data = RandomBytes(rng, 10000);
    TMemoryStream stream(data);
    THash_SHA1 h;
    // With a size of -1 the run covers all 10000 bytes, as the match with OpenSSL's digest of the
    // whole data requires.
    h.ProcessStream(&stream, nullptr, -1, TProcessAction::Measure);
    EXPECT_EQ(Hex(Digest(h)), Hex(*OpenSslDigest("SHA1", data)));
    EXPECT_EQ(stream.Data(), data) << "Measure writes nothing";
}

TEST(HashRuns, ObscureReplacesPiecesByChainedDigests) {
    // One whole 16-byte MD5 piece and a 4-byte tail.
    std::string data = "0123456789abcdef0123";
    THash_MD5 h;
    h.ProcessBuffer(data.data(), data.size(), TProcessAction::Obscure);
    EXPECT_EQ(data.size(), 20U);
    // The first piece becomes its own MD5 digest; the tail comes from the chained state and is
    // only checked to differ from the input.
    EXPECT_EQ(Hex(data.substr(0, 16)), Hex(*OpenSslDigest("MD5", "0123456789abcdef")));
    EXPECT_NE(data.substr(16), "0123");
}

TEST(HashRuns, EncipherIsAKeystreamThatDecipherUndoes) {
    std::mt19937 rng(11);
    const std::string plain = RandomBytes(rng, 1000);
    std::string data = plain;
    THash_MD5 h;
    h.ProcessBuffer(data.data(), data.size(), TProcessAction::Encipher);
    // The first keystream block is the digest of the starting state's bytes.
    const std::string start = Unhex("0123456789ABCDEFFEDCBA9876543210");
    std::string first = *OpenSslDigest("MD5", start);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<char>(data[i] ^ plain[i]), first[i]) << i;
    // The same hash with Decipher makes the same keystream again and XORs it off, giving back the
    // plain text.
    h.ProcessBuffer(data.data(), data.size(), TProcessAction::Decipher);
    EXPECT_EQ(data, plain);
}

// A clock whose performance counter is fixed, so an Erase seed depends only on the value passed
// in.
class TFixedClock final : public IClock {
public:
    explicit TFixedClock(std::uint64_t counter) : FCounter(counter) {}
    TDateTimeParts Now() override { return {}; }
    TDateTimeParts UtcNow() override { return {2024, 1, 1, 0, 0, 0, 0}; }
    std::uint64_t PerformanceCounter() override { return FCounter; }

private:
    std::uint64_t FCounter;
};

TEST(HashRuns, EraseStartsFromAClockSeededState) {
    auto erase = [](std::uint64_t counter) {
        std::string data(40, 'e');
        TFixedClock clock(counter);
        THash_SHA h;
        h.SetClock(clock);
        h.ProcessBuffer(data.data(), data.size(), TProcessAction::Erase);
        return data;
    };
    std::string obscured(40, 'e');
    // An Obscure run from the ordinary starting state, to compare with Erase.
    THash_SHA().ProcessBuffer(obscured.data(), obscured.size(), TProcessAction::Obscure);
    // The same counter gives the same bytes, another counter different ones, and neither matches
    // Obscure's result or the input.
    EXPECT_EQ(erase(1), erase(1));
    EXPECT_NE(erase(1), erase(2));
    EXPECT_NE(erase(1), obscured);
    EXPECT_NE(erase(1), std::string(40, 'e'));
}

// Known answers worked out by hand from the generator's definition (fold the byte into the
// seed's low byte, seed := seed * 134775813 + 1 mod 2^32, the byte := the seed's top 8 bits),
// not with the code under test. A multiplier off by one already spoils the second byte.
TEST(HashRuns, OverwriteFromSeedKnownAnswers) {
    struct Case {
        std::uint32_t seed;
        const char* in;
        const char* out;
    };
    // Seed, input bytes in hex and expected output in hex.
    const Case cases[] = {
        {0x00000000U, "00000000000000000000000000000000", "0008DC3345AB51295F6C147912D70F4B"},
        {0x12345678U, "000102030405060708090A0B0C0D0E0F", "CB71155B20D061F5FB05207B9A7DB102"},
        {0x011A5AF6U, "FFFFFFFFFFFFFFFFFFFFFFFF", "B458B51CBB9ACDFA7F1C79D9"},
    };
    for (const Case& c : cases) {
        std::string data = Unhex(c.in);
        OverwriteFromSeed(reinterpret_cast<std::uint8_t*>(data.data()), data.size(), c.seed);
        EXPECT_EQ(Hex(data), c.out) << "seed " << c.seed;
    }
}

// An Erase run's seed from a known clock, and the digest bytes it overwrites right after Start.
TEST(HashRuns, EraseSeedAndOverwriteFromAKnownClock) {
    class TClockAt final : public IClock {
    public:
        TDateTimeParts Now() override { return {}; }
        TDateTimeParts UtcNow() override { return {2024, 5, 6, 5, 8, 9, 10}; }
        std::uint64_t PerformanceCounter() override { return 0x0000012300004567ULL; }
    } clock;
    // 05:08:09.010 is 18489010 ms = 0x011A1EB2; XOR 0x00004567 XOR 0x00000123.
    EXPECT_EQ(ClockSeed(clock), 0x011A5AF6U);
    // 0x011A5AF6 is also the seed of the last known-answer case above.
    THash_MD5 h;
    h.SetClock(clock);
    // Opening an Erase run overwrites the starting digest bytes from the clock's seed.
    h.StartRun(TProcessAction::Erase);
    // MD5's starting words 67452301 EFCDAB89 98BADCFE 10325476, little-endian, overwritten.
    EXPECT_EQ(Hex(Digest(h)), "2CCA123CBABBD230DE17C3EE4C652F3E");
    // Closes the run opened above.
    h.FinishRun(TProcessAction::Erase);
}

TEST(HashRuns, NullBufferAndDisallowedActionsLeaveTheHashAlone) {
    auto recorder = std::make_shared<TRecordingProtection>();
    THash_MD5 h(recorder);
    h.Start();
    // A null buffer is ignored even with a non-zero length, so the digest is that of empty input.
    h.ProcessChunk(nullptr, 100, TProcessAction::Measure);
    h.Finish();
    EXPECT_EQ(Hex(Digest(h)).substr(0, 8), "D41D8CD9") << "nothing was fed";

    std::string data(16, 'z');
    // With Obscure excluded the hash leaves the data as it was.
    h.AllowedActions.Exclude(TProcessAction::Obscure);
    h.ProcessChunk(data.data(), data.size(), TProcessAction::Obscure);
    EXPECT_EQ(data, std::string(16, 'z'));
    EXPECT_EQ(recorder->Chunks.size(), 3U) << "the chain still saw every chunk";
}

TEST(HashRuns, TheChainActsFirstExceptWhenDeciphering) {
    const std::string plain(16, 'p');
    std::string keystream(16, '\0');
    // Enciphering 16 zero bytes leaves the first keystream block itself.
    THash_MD5().ProcessBuffer(keystream.data(), 16, TProcessAction::Encipher);

    for (TProcessAction action : {TProcessAction::Encipher, TProcessAction::Decipher}) {
        auto recorder = std::make_shared<TRecordingProtection>();
        THash_MD5 chained(recorder);
        std::string data = plain;
        chained.ProcessBuffer(data.data(), data.size(), action);
        // It also sees the digest, which the hash's Finish passes through it: for Encipher
        // after the data, for Decipher before it.
        ASSERT_EQ(recorder->Seen.size(), 2U);
        if (action == TProcessAction::Encipher) {
            // The recorder's first view is the untouched plain text, so for Encipher the chain
            // acts before the hash.
            EXPECT_EQ(recorder->Seen[0], plain);
            EXPECT_EQ(Hex(recorder->Seen[1]), Hex(keystream));
        } else {
            std::string xored = plain;
            for (std::size_t i = 0; i < 16; ++i) xored[i] ^= keystream[i];
            EXPECT_EQ(Hex(recorder->Seen[0]), Hex(keystream));
            EXPECT_EQ(Hex(recorder->Seen[1]), Hex(xored));
        }
    }
}

TEST(HashRuns, TheBaseClassHasNoDigestAndNeverLoops) {
    std::string data = "unchanged";
    // The base class has a digest size of 0, so Obscure and Encipher have no digest bytes to work
    // with and leave the data as it was.
    THash base;
    base.ProcessBuffer(data.data(), data.size(), TProcessAction::Obscure);
    base.ProcessBuffer(data.data(), data.size(), TProcessAction::Encipher);
    EXPECT_EQ(data, "unchanged");
    EXPECT_EQ(base.DigestSize(), 0U);
}

} // namespace
} // namespace velkor
