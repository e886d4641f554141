// The cipher base: the eight modes with their tail rule, chaining across calls, the chain reset,
// keying errors, the wipe, and the protection runs that drive a cipher.
#include "cipher/Blowfish.h"
#include "cipher/DES.h"

#include "TestVectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace velkor;
using velkor::test::Hex;

namespace {

// Draws n bytes from a Mersenne Twister seeded with `seed`, keeping the low 8 bits of each draw,
// so the same seed always gives the same bytes and every test is repeatable.
Bytes RandomBytes(std::uint32_t seed, std::size_t n) {
    std::mt19937 rng(seed);
    Bytes b(n, '\0');
    for (auto& ch : b) ch = static_cast<char>(rng() & 0xFF);
    return b;
}

// Snapshots n bytes of one of the cipher's internal areas (IV, feedback, scratch, key schedule) as
// Bytes, so a state taken now can be compared with the state after later calls.
Bytes Area(const std::uint8_t* p, int n) {
    return BytesOf(p, static_cast<std::size_t>(n));
}

// Keys a new cipher with a key of the class's KeySize drawn from `seed`, with no IV, and only then
// sets the mode. EraseRunsFromARandomisedChain rebuilds this same key from the default seed 7, so
// the two must stay in step.
TCipherRef Keyed(TCipherClass cls, TCipherMode mode, std::uint32_t seed = 7) {
    TCipherRef c = cls->Create(nullptr);
    Bytes key = RandomBytes(seed, static_cast<std::size_t>(cls->KeySize()));
    c->Init(key.data(), static_cast<int>(key.size()), nullptr);
    c->SetMode(mode);
    return c;
}

// Enciphers into a separate output of the same length, leaving the input as it was; the cipher's
// chaining state moves on with the call.
Bytes Encipher(TCipher& c, const Bytes& in) {
    Bytes out(in.size(), '\0');
    c.EncipherBuffer(in.data(), out.data(), in.size());
    return out;
}

// Deciphers into a separate output of the same length; like Encipher, it continues from the
// cipher's current chain.
Bytes Decipher(TCipher& c, const Bytes& in) {
    Bytes out(in.size(), '\0');
    c.DecipherBuffer(in.data(), out.data(), in.size());
    return out;
}

// E(x) under the cipher's key, without touching its chaining state.
Bytes E(TCipher& c, Bytes x) {
    // `x` must be exactly one block long; it is enciphered in place on this copy, and the result
    // is the reference value the tests build their expected bytes from.
    c.EncipherBlock(x.data());
    return x;
}

// The result has a's length, so b must be at least as long as a.
Bytes Xor(const Bytes& a, const Bytes& b) {
    Bytes out(a);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

// A clock that always answers the same time and counter, so that the Erase seed is known.
class TFixedClock final : public IClock {
public:
    // Fixed answers make ClockSeed(clock) the same on every call, which lets the Erase test
    // recompute the overwritten IV and feedback.
    TDateTimeParts Now() override { return {2024, 5, 6, 7, 8, 9, 10}; }
    TDateTimeParts UtcNow() override { return {2024, 5, 6, 5, 8, 9, 10}; }
    std::uint64_t PerformanceCounter() override { return 0x0000012300004567ull; }
};

// These modes take data of any length; a partial final block goes through the tail rule instead of
// being refused as in cmECB.
const TCipherMode kStreamModes[] = {TCipherMode::cmCTS, TCipherMode::cmCBC, TCipherMode::cmCFB,
                                    TCipherMode::cmOFB};
// MAC modes leave the destination alone and keep their result in the feedback.
const TCipherMode kMacModes[] = {TCipherMode::cmCTSMAC, TCipherMode::cmCBCMAC,
                                 TCipherMode::cmCFBMAC};

class CipherModes : public testing::TestWithParam<TCipherClass> {
protected:
    TCipherClass Cls() const { return GetParam(); }
    // Block size of the class under test, as a size_t, because every length in the tests is built
    // from it.
    std::size_t B() const { return static_cast<std::size_t>(GetParam()->BlockSize()); }
};

// Names each instantiation after the cipher class, so a failure shows which of the three ciphers
// it came from.
std::string ClassParamName(const testing::TestParamInfo<TCipherClass>& info) {
    return info.param->ClassName();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Classes, CipherModes,
                         testing::Values(TCipher_1DES::Class(), TCipher_3TDES::Class(),
                                         TCipher_Blowfish::Class()),
                         ClassParamName);

// The lengths cover the empty case, a range shorter than a block (tail rule only), exactly one
// block, one block plus a tail, and many blocks around 4096. With DES, b = 8, so lengths 7, 8 and
// 9 come up.
TEST_P(CipherModes, RoundTripsForEveryLength) {
    const std::size_t b = B();
    for (TCipherMode mode : kStreamModes) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, b - 1, b, b + 1, std::size_t{4095},
                              std::size_t{4096}, std::size_t{4097}, std::size_t{10000}}) {
            TCipherRef c = Keyed(Cls(), mode);
            // Seeding with n gives every length its own data.
            Bytes plain = RandomBytes(static_cast<std::uint32_t>(n), n);
            Bytes cipher = Encipher(*c, plain);
            ASSERT_EQ(cipher.size(), n);
            // Empty cipher text equals empty plain text, so the inequality is only checked for n >
            // 0.
            if (n > 0) {
                EXPECT_NE(cipher, plain) << CipherModeName(mode) << " n=" << n;
            }
            // Deciphering the whole cipher text from the IV must end on the same feedback that
            // enciphering did, so the chain state is recorded here.
            const Bytes feedback = Area(c->Feedback(), c->BlockSize());
            // Into a separate buffer, where a mode that took its feedback from what it writes
            // instead of what it reads would go astray, and in place.
            c->ResetChain();
            EXPECT_EQ(Decipher(*c, cipher), plain) << CipherModeName(mode) << " n=" << n;
            EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), feedback) << CipherModeName(mode);
            c->ResetChain();
            // Source and destination are the same buffer this time.
            c->DecipherBuffer(cipher.data(), cipher.data(), cipher.size());
            EXPECT_EQ(cipher, plain) << CipherModeName(mode) << " n=" << n;
            EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), feedback) << CipherModeName(mode);
        }
    }
}

// Five blocks, the first two equal: in ECB they must give equal cipher blocks, each equal to
// E(block), because no chain links one block to the next.
TEST_P(CipherModes, EcbRoundTripsWholeBlocksAndRepeatsEqualBlocks) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmECB);
    Bytes block = RandomBytes(1, B());
    Bytes plain = block + block + RandomBytes(2, 3 * B());
    Bytes cipher = Encipher(*c, plain);
    EXPECT_EQ(cipher.substr(0, B()), cipher.substr(B(), B()));
    EXPECT_EQ(cipher.substr(0, B()), E(*c, block));
    EXPECT_EQ(Decipher(*c, cipher), plain);
}

// 2B + 1 bytes, for example 17 with DES, is not a multiple of the block size. Both directions must
// throw before writing dest or moving the feedback.
TEST_P(CipherModes, EcbRefusesAPartialBlockBeforeWritingAnything) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmECB);
    Bytes plain = RandomBytes(3, 2 * B() + 1);
    Bytes dest(plain.size(), '\x11');
    Bytes feedback = Area(c->Feedback(), c->BlockSize());
    for (bool encipher : {true, false}) {
        try {
            if (encipher)
                c->EncipherBuffer(plain.data(), dest.data(), plain.size());
            else
                c->DecipherBuffer(plain.data(), dest.data(), plain.size());
            ADD_FAILURE() << "a partial block was accepted";
        } catch (const ECipherException& e) {
            // The message quotes the byte count and block size, for example "... can not process
            // 17 bytes in cmECB, the size must be a multiple of 8 bytes."
            EXPECT_EQ(e.ErrorCode(), errBufferSize);
            EXPECT_EQ(e.Message(), c->ClassName() + " can not process " +
                                       std::to_string(plain.size()) +
                                       " bytes in cmECB, the size must be a multiple of " +
                                       std::to_string(B()) + " bytes.");
        }
        EXPECT_EQ(dest, Bytes(plain.size(), '\x11'));
        EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), feedback);
    }
    // In place the data stays as it was.
    Bytes inPlace = plain;
    // The refusal happens before any block is touched, so in-place data survives the throw.
    EXPECT_THROW(c->EncipherBuffer(inPlace.data(), inPlace.data(), inPlace.size()),
                 ECipherException);
    EXPECT_EQ(inPlace, plain);
}

// With fewer bytes than one block, for example 5 when B = 8, CTS and CBC XOR the data with the
// first bytes of s = E(feedback), and the feedback becomes s XOR f.
TEST_P(CipherModes, ShortRangeInCtsAndCbcIsOnlyTheTailRule) {
    for (TCipherMode mode : {TCipherMode::cmCTS, TCipherMode::cmCBC}) {
        TCipherRef c = Keyed(Cls(), mode);
        Bytes f = Area(c->Feedback(), c->BlockSize());
        // E leaves the chain untouched, so Encipher below still starts from f.
        Bytes s = E(*c, f);
        Bytes plain = RandomBytes(4, B() - 3);
        EXPECT_EQ(Encipher(*c, plain), Xor(plain, s.substr(0, plain.size())))
            << CipherModeName(mode);
        EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Xor(s, f)) << CipherModeName(mode);
    }
}

// In CTS each block is enciphered after XOR with the feedback, and the next feedback is that
// cipher block XORed with the old feedback (f1 = c1 XOR f), not the cipher block alone.
TEST_P(CipherModes, CtsChainsEachBlockIntoTheFeedback) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCTS);
    Bytes f = Area(c->Feedback(), c->BlockSize());
    Bytes p1 = RandomBytes(5, B()), p2 = RandomBytes(6, B());
    Bytes c1 = E(*c, Xor(p1, f));
    Bytes f1 = Xor(c1, f);
    Bytes c2 = E(*c, Xor(p2, f1));
    EXPECT_EQ(Encipher(*c, p1 + p2), c1 + c2);
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Xor(c2, f1));
}

// Length 0 with null pointers must be accepted and leave both feedback and scratch alone. The
// warm-up of B + 1 bytes first moves them off their start values; ECB skips it because B + 1 bytes
// would be refused there.
TEST_P(CipherModes, ZeroLengthChangesNothing) {
    for (TCipherMode mode :
         {TCipherMode::cmCTS, TCipherMode::cmCFB, TCipherMode::cmECB, TCipherMode::cmCBCMAC}) {
        TCipherRef c = Keyed(Cls(), mode);
        Bytes warm = RandomBytes(8, B() + 1);
        if (mode != TCipherMode::cmECB) Encipher(*c, warm);
        Bytes f = Area(c->Feedback(), c->BlockSize()), s = Area(c->Scratch(), c->BlockSize());
        c->EncipherBuffer(nullptr, nullptr, 0);
        c->DecipherBuffer(nullptr, nullptr, 0);
        EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), f) << CipherModeName(mode);
        EXPECT_EQ(Area(c->Scratch(), c->BlockSize()), s) << CipherModeName(mode);
    }
}

// Calls cut at whole blocks must chain as if they were one call. The cuts fall at b, 8b, 15b, ...,
// 99b, so the last call gets b + 5 bytes and carries the same 5-byte tail as the whole run.
TEST_P(CipherModes, SplitCallsAtWholeBlocksGiveTheSameBytes) {
    const std::size_t b = B();
    Bytes plain = RandomBytes(9, 100 * b + 5);
    for (TCipherMode mode : kStreamModes) {
        TCipherRef whole = Keyed(Cls(), mode), split = Keyed(Cls(), mode);
        Bytes expect = Encipher(*whole, plain);
        Bytes got;
        for (std::size_t at = 0, step = b; at < plain.size(); at += step, step = 7 * b)
            got += Encipher(*split, plain.substr(at, step));
        EXPECT_EQ(got, expect) << CipherModeName(mode);
    }
    // A cut inside a block applies the tail rule there.
    TCipherRef whole = Keyed(Cls(), TCipherMode::cmCTS), split = Keyed(Cls(), TCipherMode::cmCTS);
    Bytes expect = Encipher(*whole, plain);
    Bytes got = Encipher(*split, plain.substr(0, b + 1));
    got += Encipher(*split, plain.substr(b + 1));
    EXPECT_EQ(got.substr(0, b), expect.substr(0, b));
    EXPECT_NE(got.substr(b), expect.substr(b));
}

// One-byte calls must give the same bytes as a single call, so CFB and OFB keep their place inside
// a block from one call to the next.
TEST_P(CipherModes, ByteModesMayBeSplitAnywhere) {
    Bytes plain = RandomBytes(10, 3 * B() + 2);
    for (TCipherMode mode : {TCipherMode::cmCFB, TCipherMode::cmOFB}) {
        TCipherRef whole = Keyed(Cls(), mode), bytewise = Keyed(Cls(), mode);
        Bytes expect = Encipher(*whole, plain), got;
        for (char ch : plain) got += Encipher(*bytewise, Bytes(1, ch));
        EXPECT_EQ(got, expect) << CipherModeName(mode);
    }
}

// Both ciphers are keyed alike, and enciphering zeros yields the bare keystream; XORing it with
// the cipher text must give back the plain text, showing the keystream ignores the data.
TEST_P(CipherModes, OfbKeystreamDoesNotDependOnTheData) {
    Bytes plain = RandomBytes(11, 5 * B() + 3);
    TCipherRef a = Keyed(Cls(), TCipherMode::cmOFB), b = Keyed(Cls(), TCipherMode::cmOFB);
    EXPECT_EQ(Xor(Encipher(*a, plain), Encipher(*b, Bytes(plain.size(), '\0'))), plain);
}

TEST_P(CipherModes, CfbFeedsBackTheCipherText) {
    // Changing one cipher-text byte spoils that byte and the next block's worth of bytes only.
    Bytes plain = RandomBytes(12, 4 * B());
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCFB);
    Bytes cipher = Encipher(*c, plain);
    // Flips bit 0x40 of byte 3. That byte decodes with the same bit flipped, the next B bytes (4
    // to 11 with DES) are spoiled through the feedback, and everything after that decodes again.
    cipher[3] ^= 0x40;
    c->ResetChain();
    Bytes back = Decipher(*c, cipher);
    EXPECT_EQ(back[3], static_cast<char>(plain[3] ^ 0x40));
    EXPECT_EQ(back.substr(0, 3), plain.substr(0, 3));
    EXPECT_NE(back.substr(4, B()), plain.substr(4, B()));
    EXPECT_EQ(back.substr(4 + B()), plain.substr(4 + B()));
}

// Encipher and decipher in a MAC mode must leave dest as it was and reach the same feedback, which
// is the MAC.
TEST_P(CipherModes, MacModesLeaveDestAndComputeOneValueBothWays) {
    Bytes data = RandomBytes(13, 5 * B() + 3);
    for (TCipherMode mode : kMacModes) {
        TCipherRef enc = Keyed(Cls(), mode), dec = Keyed(Cls(), mode);
        Bytes dest(data.size(), '\x5C');
        enc->EncipherBuffer(data.data(), dest.data(), data.size());
        EXPECT_EQ(dest, Bytes(data.size(), '\x5C')) << CipherModeName(mode);
        dec->DecipherBuffer(data.data(), dest.data(), data.size());
        EXPECT_EQ(dest, Bytes(data.size(), '\x5C')) << CipherModeName(mode);
        Bytes mac = Area(enc->Feedback(), enc->BlockSize());
        EXPECT_EQ(Area(dec->Feedback(), dec->BlockSize()), mac) << CipherModeName(mode);
        // The MAC must have moved away from the IV it started from.
        EXPECT_NE(mac, Area(enc->IV(), enc->BlockSize()));
        // The chain reset moves the MAC into Scratch.
        enc->ResetChain();
        EXPECT_EQ(Area(enc->Scratch(), enc->BlockSize()), mac);
        // Every data byte counts, the partial tail's bytes excepted in the block modes.
        Bytes other = data;
        // Byte 1 lies in the first whole block, so the change must reach the MAC.
        other[1] ^= 1;
        TCipherRef c = Keyed(Cls(), mode);
        c->EncipherBuffer(other.data(), dest.data(), other.size());
        EXPECT_NE(Area(c->Feedback(), c->BlockSize()), mac) << CipherModeName(mode);
    }
}

// Each MAC mode carries the same feedback as its enciphering mode.
TEST_P(CipherModes, MacEqualsTheFeedbackOfItsEncipheringMode) {
    // Each MAC mode is paired with the enciphering mode whose final feedback it must equal.
    const std::pair<TCipherMode, TCipherMode> pairs[] = {
        {TCipherMode::cmCTSMAC, TCipherMode::cmCTS},
        {TCipherMode::cmCBCMAC, TCipherMode::cmCBC},
        {TCipherMode::cmCFBMAC, TCipherMode::cmCFB},
    };
    // One length of whole blocks and one with a 2-byte tail.
    for (std::size_t n : {3 * B(), 3 * B() + 2}) {
        Bytes data = RandomBytes(14, n);
        for (auto [macMode, mode] : pairs) {
            TCipherRef mac = Keyed(Cls(), macMode), enc = Keyed(Cls(), mode);
            // A null dest is passed here; a MAC mode writes nothing there.
            mac->EncipherBuffer(data.data(), nullptr, data.size());
            Bytes cipher = Encipher(*enc, data);
            EXPECT_EQ(Hex(Area(mac->Feedback(), mac->BlockSize())),
                      Hex(Area(enc->Feedback(), enc->BlockSize())))
                << CipherModeName(macMode) << " n=" << n;
            // Over whole blocks in CBC, the MAC equals the last cipher block.
            if (mode == TCipherMode::cmCBC && n % B() == 0) {
                EXPECT_EQ(Area(mac->Feedback(), mac->BlockSize()), cipher.substr(n - B()));
            }
        }
    }
}

// SetMode changes only the mode: the feedback built up in CBC carries over into CFB.
TEST_P(CipherModes, ModeChangesTakeEffectWithoutResettingTheChain) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCBC);
    Bytes data = RandomBytes(15, 2 * B());
    Encipher(*c, data);
    Bytes f = Area(c->Feedback(), c->BlockSize());
    c->SetMode(TCipherMode::cmCFB);
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), f);
    EXPECT_EQ(c->Mode(), TCipherMode::cmCFB);
}

// Keying with no IV sets the IV to E(a block of 0xFF bytes) under the new key and starts the
// feedback there. It sets kFlagInitialized but not kFlagKeyed.
TEST_P(CipherModes, KeyingWithoutIvStartsFromTheEnciphermentOfOnes) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCTS);
    Bytes iv = Area(c->IV(), c->BlockSize());
    EXPECT_EQ(iv, E(*c, Bytes(B(), '\xFF')));
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), iv);
    EXPECT_TRUE(c->FlagBit(TCipher::kFlagInitialized));
    EXPECT_FALSE(c->FlagBit(TCipher::kFlagKeyed));

    Bytes given = RandomBytes(16, B()), key(static_cast<std::size_t>(Cls()->KeySize()), 'k');
    // Given an IV, Init uses it as is for both IV and feedback.
    c->Init(key.data(), static_cast<int>(key.size()), given.data());
    EXPECT_EQ(Area(c->IV(), c->BlockSize()), given);
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), given);
}

// The first ResetChain copies the feedback into Scratch and sets the feedback to the IV. A second
// reset straight after leaves Scratch holding the saved feedback, not the IV.
TEST_P(CipherModes, ResetChainSavesTheFeedbackOnce) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCTS);
    Encipher(*c, RandomBytes(17, 2 * B()));
    Bytes f = Area(c->Feedback(), c->BlockSize());
    c->ResetChain();
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Area(c->IV(), c->BlockSize()));
    EXPECT_EQ(Area(c->Scratch(), c->BlockSize()), f);
    c->ResetChain();
    EXPECT_EQ(Area(c->Scratch(), c->BlockSize()), f);
}

// Each call on an unkeyed cipher must throw errNotInitialized with the class name in the message,
// leave the data and dest alone, and keep the feedback at all 0xFF bytes.
TEST_P(CipherModes, UseBeforeKeyingIsRefused) {
    TCipherRef c = Cls()->Create(nullptr);
    const std::string message =
        c->ClassName() + " is not initialized call Init() or InitKey() before.";
    Bytes data = RandomBytes(18, 2 * B()), dest(data.size(), '\x33');
    auto expectRefused = [&](auto&& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " ran on an unkeyed cipher";
        } catch (const ECipherException& e) {
            EXPECT_EQ(e.ErrorCode(), errNotInitialized) << what;
            EXPECT_EQ(e.Message(), message) << what;
        }
    };
    // Round 0 checks a cipher that was never keyed; round 1 checks one that was keyed and then
    // wiped.
    for (int round = 0; round < 2; ++round) {
        expectRefused([&] { c->EncipherBuffer(data.data(), dest.data(), data.size()); },
                      "EncipherBuffer");
        expectRefused([&] { c->DecipherBuffer(data.data(), dest.data(), data.size()); },
                      "DecipherBuffer");
        expectRefused([&] { c->StartRun(TProcessAction::Measure); }, "StartRun(Measure)");
        Bytes copy = data;
        expectRefused([&] { c->ProcessBuffer(copy.data(), copy.size(), TProcessAction::Encipher); },
                      "ProcessBuffer");
        EXPECT_EQ(copy, data);
        EXPECT_EQ(dest, Bytes(data.size(), '\x33'));
        EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Bytes(B(), '\xFF'));
        // Wiping a keyed cipher makes it unkeyed again.
        Bytes key(4, 'k');
        // A 4-byte key is enough to key the cipher before the wipe.
        c->Init(key.data(), 4, nullptr);
        c->Wipe();
    }
}

// After a wipe, the IV and feedback hold 0xFF bytes; Scratch and the key schedule hold zeros; all
// flags are cleared. A wiped cipher must match a fresh one.
TEST_P(CipherModes, WipeLeavesOnesInTheChainAndZerosElsewhere) {
    TCipherRef fresh = Cls()->Create(nullptr);
    TCipherRef used = Keyed(Cls(), TCipherMode::cmCBC);
    Encipher(*used, RandomBytes(19, 3 * B() + 1));
    used->ResetChain();
    used->Wipe();
    for (TCipher* c : {fresh.get(), used.get()}) {
        EXPECT_EQ(Area(c->IV(), c->BlockSize()), Bytes(B(), '\xFF'));
        EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Bytes(B(), '\xFF'));
        EXPECT_EQ(Area(c->Scratch(), c->BlockSize()), Bytes(B(), '\0'));
        EXPECT_EQ(Area(c->KeySchedule(), c->KeyScheduleSize()),
                  Bytes(static_cast<std::size_t>(c->KeyScheduleSize()), '\0'));
        EXPECT_EQ(c->Flags(), 0u);
    }
    EXPECT_EQ(used->Mode(), TCipherMode::cmCBC); // the mode is not key material
}

// ProcessBuffer starts every run from the IV and ends with the feedback back on the IV, so two
// runs over the same data give the same bytes.
TEST_P(CipherModes, EveryRunStartsFromTheIv) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCTS);
    Bytes data = RandomBytes(20, 3 * B() + 5);
    Bytes first = data, second = data;
    c->ProcessBuffer(first.data(), first.size(), TProcessAction::Encipher);
    c->ProcessBuffer(second.data(), second.size(), TProcessAction::Encipher);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), Area(c->IV(), c->BlockSize()));
    c->ProcessBuffer(first.data(), first.size(), TProcessAction::Decipher);
    EXPECT_EQ(first, data);
    // Obscure enciphers like Encipher.
    Bytes obscured = data;
    c->ProcessBuffer(obscured.data(), obscured.size(), TProcessAction::Obscure);
    EXPECT_EQ(obscured, second);
}

// Erase seeds the chain from the clock. The fixed clock makes that seed known, so the run can be
// rebuilt by hand.
TEST_P(CipherModes, EraseRunsFromARandomisedChain) {
    TFixedClock clock;
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCBC);
    c->SetClock(clock);
    Bytes data = RandomBytes(21, 4 * B()), normal = data, erased = data;
    c->ProcessBuffer(normal.data(), normal.size(), TProcessAction::Encipher);
    c->ProcessBuffer(erased.data(), erased.size(), TProcessAction::Erase);
    EXPECT_NE(erased, normal);
    // The chain started from the IV overwritten by the shared generator, and the run's end
    // overwrote the final feedback the same way.
    Bytes start = Area(c->IV(), c->BlockSize());
    // The start IV goes through the same OverwriteFromSeed call with the clock's seed that Erase
    // used.
    OverwriteFromSeed(BytePtr(start), start.size(), ClockSeed(clock));
    TCipherRef manual = Keyed(Cls(), TCipherMode::cmCBC);
    // Seed 7 is Keyed's default, so manual gets the same key as c.
    Bytes key = RandomBytes(7, static_cast<std::size_t>(Cls()->KeySize()));
    manual->Init(key.data(), static_cast<int>(key.size()), start.data());
    Bytes expect = Encipher(*manual, data);
    EXPECT_EQ(erased, expect);
    Bytes end = Area(manual->Feedback(), manual->BlockSize());
    OverwriteFromSeed(BytePtr(end), end.size(), ClockSeed(clock));
    EXPECT_EQ(Area(c->Feedback(), c->BlockSize()), end);
    // The next ordinary run is back on the IV.
    Bytes again = data;
    c->ProcessBuffer(again.data(), again.size(), TProcessAction::Encipher);
    EXPECT_EQ(again, normal);
}

// With inner set as its protection, one outer run must give the same bytes as enciphering with
// inner and then outer, and an outer decipher must undo both. The length 2B + 25 leaves a tail for
// both ciphers.
TEST_P(CipherModes, ChainedProtectionIsWrappedAndUnwrapped) {
    TCipherRef inner = Keyed(TCipher_3TDES::Class(), TCipherMode::cmCBC, 30);
    TCipherRef outer = Keyed(Cls(), TCipherMode::cmCFB, 31);
    Bytes data = RandomBytes(22, 2 * B() + 24 + 1);
    Bytes expect = data;
    inner->ProcessBuffer(expect.data(), expect.size(), TProcessAction::Encipher);
    outer->ProcessBuffer(expect.data(), expect.size(), TProcessAction::Encipher);
    outer->SetProtection(inner);
    Bytes got = data;
    outer->ProcessBuffer(got.data(), got.size(), TProcessAction::Encipher);
    EXPECT_EQ(got, expect);
    outer->ProcessBuffer(got.data(), got.size(), TProcessAction::Decipher);
    EXPECT_EQ(got, data);
}

// An action left out of AllowedActions leaves the buffer unchanged.
TEST_P(CipherModes, ActionsOutsideAllowedActionsPassTheDataThrough) {
    TCipherRef c = Keyed(Cls(), TCipherMode::cmCTS);
    c->AllowedActions.Exclude(TProcessAction::Encipher);
    Bytes data = RandomBytes(23, 2 * B()), copy = data;
    c->ProcessBuffer(copy.data(), copy.size(), TProcessAction::Encipher);
    EXPECT_EQ(copy, data);
}

// Restore turns strict key sizes off again even when an assertion ends the test early, since the
// setting is global.
TEST(CipherKeys, StrictKeySizeRefusesOverlongKeys) {
    struct Restore {
        ~Restore() { SetStrictKeySize(false); }
    } restore;
    EXPECT_FALSE(StrictKeySize());
    Bytes key(25, 'k');
    TCipher_3TDES c;
    c.Init(key.data(), 24, nullptr);
    SetStrictKeySize(true);
    try {
        // With strict sizes, 25 bytes exceeds the 24 that TCipher_3TDES allows.
        c.Init(key.data(), 25, nullptr);
        ADD_FAILURE() << "an over-long key was accepted";
    } catch (const ECipherException& e) {
        EXPECT_EQ(e.ErrorCode(), errKeySize);
        EXPECT_EQ(e.Message(), "Length from Encryptionkey is invalid.\r\n"
                               "Keysize for TCipher_3TDES must be to 0-24 bytes");
    }
    // The refused Init leaves the cipher uninitialized, with a zeroed 768-byte key schedule, so
    // enciphering still throws.
    EXPECT_FALSE(c.FlagBit(TCipher::kFlagInitialized));
    EXPECT_EQ(Area(c.KeySchedule(), c.KeyScheduleSize()), Bytes(768, '\0'));
    Bytes data(24, 'd');
    EXPECT_THROW(c.EncipherBuffer(data.data(), data.data(), data.size()), ECipherException);
    c.Init(key.data(), 24, nullptr); // the key size itself is fine
    EXPECT_TRUE(c.FlagBit(TCipher::kFlagInitialized));

    SetStrictKeySize(false);
    TCipher_3TDES cut, exact;
    // Without strict sizes, a 25-byte key is cut to 24 and gives the same key schedule as the
    // 24-byte key.
    cut.Init(key.data(), 25, nullptr);
    exact.Init(key.data(), 24, nullptr);
    EXPECT_EQ(Area(cut.KeySchedule(), 768), Area(exact.KeySchedule(), 768));
}

TEST(CipherXor, WordsAndTailBytesWithAliasing) {
    // The lengths fall below, on and past multiples of 4, so both whole words and leftover tail
    // bytes are XORed. The second call writes its result into one of its own inputs.
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
        Bytes a = RandomBytes(40, n + 1).substr(1), b = RandomBytes(41, n);
        Bytes expect = Xor(a, b), out(n, '\0');
        XorBuffers(out.data(), a.data(), b.data(), n);
        EXPECT_EQ(out, expect) << n;
        XorBuffers(a.data(), a.data(), b.data(), n);
        EXPECT_EQ(a, expect) << n;
    }
}

// The names are listed in enum order 0 to 7. Lookup by name is case-sensitive, and the empty
// string matches no mode.
TEST(CipherModeNames, AsFormDescriptionsWriteThem) {
    const char* names[] = {"cmCTS", "cmCBC",    "cmCFB",    "cmOFB",
                           "cmECB", "cmCTSMAC", "cmCBCMAC", "cmCFBMAC"};
    for (int i = 0; i < 8; ++i) {
        auto mode = static_cast<TCipherMode>(i);
        EXPECT_EQ(CipherModeName(mode), names[i]);
        EXPECT_EQ(CipherModeFromName(names[i]), mode);
    }
    EXPECT_FALSE(CipherModeFromName("cmcts").has_value());
    EXPECT_FALSE(CipherModeFromName("").has_value());
}
