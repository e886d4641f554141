// Frames, envelopes, dual frames and symmetric keys.
#include "Fakes.h"
#include "Keys.h"
#include "TestVectors.h"

#include "base/Convert.h"
#include "base/Exception.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "rsa/KeyGen.h"
#include "rsa/RSA.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

namespace velkor {
namespace {

using test::CustomerKeys;
using test::MerchantKeys;

// Runs f and returns the message of the EConvertError it throws, or "no fault" if it returns
// normally; any other exception type escapes to the test and fails it.
std::string ConvertFault(const std::function<void()>& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "no fault";
}

// --- plain and RSA frames -----------------------------------------------------------------

TEST(Frames, Layout) {
    // A frame is two hex digits of type, then four hex digits giving the payload's length in hex
    // digits, not bytes. So one byte 0x0A is "0A" with length "0002", and "558" becomes six digits
    // "353538" with length "0006".
    EXPECT_EQ(MakeFrame(0x60, ToFormat("", fmtHEX)), "600000");
    EXPECT_EQ(MakeFrame(0x60, ToFormat("\x0A", fmtHEX)), "6000020A");
    EXPECT_EQ(MakeFrame(0x03, ToFormat("558", fmtHEX)), "030006353538");
}

TEST(Frames, SendPlainFrameQueuesTheFrameForASecondLater) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    TKomunikace k(clock, transport);
    const std::int64_t start = clock.Monotonic;
    // Opens a handling, so anything queued during it waits: the two frames below are only queued
    // here.
    k.Outbox().BeginHandling();
    // The raw payload is hex-encoded by the send itself: "\x0A" becomes the frame "6000020A".
    k.SendPlainFrame("10.0.0.7", 2000, "\x0A", 0x60);
    // Same host but another port, so a separate destination with its own queue; an empty payload
    // still yields the three-field header "600000".
    k.SendPlainFrame("10.0.0.7", 2003, "", 0x60);
    EXPECT_TRUE(transport.Sent.empty()); // nothing leaves while the handling runs
    test::RunOutbox(k.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 2u);
    EXPECT_EQ(transport.Sent[0].Data, "6000020A");
    EXPECT_EQ(transport.Sent[0].Host, "10.0.0.7");
    EXPECT_EQ(transport.Sent[0].Port, 2000);
    // Order of Sent follows the queue order of the two calls, since both fall due at the same
    // time.
    EXPECT_EQ(transport.Sent[1].Data, "600000");
    // Two ports are two destinations: both leave a second after the handling began.
    EXPECT_EQ(transport.Sent[0].SentAtMs, start + 1000);
    EXPECT_EQ(transport.Sent[1].SentAtMs, start + 1000);
}

struct ParseCase {
    Bytes Frame;
    Bytes Payload;
};

class PlainFrameParsing : public ::testing::TestWithParam<ParseCase> {};

// Each case's frame is fed straight to the parser; the frame is printed on failure so the failing
// case is easy to spot.
TEST_P(PlainFrameParsing, DecodesWhatIsPresent) {
    EXPECT_EQ(ParsePlainFrame(GetParam().Frame), GetParam().Payload) << GetParam().Frame;
}

// The length field is read as hex from "$" plus the digits; the payload is then cut to that many
// digits or what is there. "600008ABCD" claims 8 digits but has 4, so both bytes come out;
// "600002ABCD" takes only "AB". Short headers read whatever digits exist, "000" or "00", as zero.
INSTANTIATE_TEST_SUITE_P(Cases, PlainFrameParsing,
                         ::testing::Values(ParseCase{"600000", ""}, ParseCase{"6000020A", "\x0A"},
                                           ParseCase{"FF0004ABCD", "\xAB\xCD"},   // any type
                                           ParseCase{"600008ABCD", "\xAB\xCD"},   // short frame
                                           ParseCase{"600002ABCD", "\xAB"},       // extra ignored
                                           ParseCase{"60000", ""},                // "$000"
                                           ParseCase{"6000", ""},                 // "$00"
                                           ParseCase{"600004abcd", "\xAB\xCD"})); // either case

TEST(Frames, BadHeaderFieldsAreConversionFaults) {
    // With nothing after the type, the length text is "$" alone, which fails integer conversion.
    EXPECT_EQ(ConvertFault([] { ParsePlainFrame("60"); }), "'$' is not a valid integer value");
    EXPECT_EQ(ConvertFault([] { ParsePlainFrame("60zz02AB"); }),
              "'$zz02' is not a valid integer value");
    EXPECT_EQ(ConvertFault([] { ParsePlainFrame(""); }), "'$' is not a valid integer value");
    // A well-formed header with a non-hex payload digit is a different fault, from the hex
    // decoding rather than the integer conversion.
    EXPECT_THROW(ParsePlainFrame("6000021G"), EStringFormat);
}

TEST(Frames, RsaFrameRoundTrip) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    TKomunikace k(clock, transport);
    // The key includes a zero byte and 0xFF, so a round trip that stopped at a zero or lost high
    // bytes would fail.
    const Bytes key("\x00\x01\xFE\xFFsymmetric key 24 chars", 24);
    k.SendRsaFrame(key, MerchantKeys().PublicKey, "127.0.0.1", 2003, 0x58);
    test::RunOutbox(k.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 1u);
    const Bytes& frame = transport.Sent[0].Data;
    // "00AC" is 172, the payload's hex-digit count, so the whole frame is 6 header characters plus
    // 172.
    EXPECT_EQ(frame.substr(0, 6), "5800AC"); // 86 radix-64 characters as 172 hex digits
    EXPECT_EQ(frame.size(), 6u + 172u);
    EXPECT_EQ(ParseRsaFrame(frame, MerchantKeys().PublicKey, MerchantKeys().PrivateKey), key);
}

// The merchant's own pair keeps its factors: a 0x59 opens by them to the same key, and faults
// pass on as they do with the key text alone.
TEST(Frames, RsaFrameOpensByTheKeysFactors) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    TKomunikace k(clock, transport);
    std::unique_ptr<TRsaFactors> factors;
    // MakeKeyPair fills factors alongside the text pair; the private key below owns them after the
    // move.
    const TKeyPair pair = MakeKeyPair(TKeyBits::kb0512, &factors);
    const TRsaPrivateKey own(SecretBytes(pair.PrivateKey), std::move(factors));
    const Bytes key("\x00\x01\xFE\xFFsymmetric key 24 chars", 24);
    k.SendRsaFrame(key, pair.PublicKey, "127.0.0.1", 2003, 0x59);
    test::RunOutbox(k.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 1u);
    EXPECT_EQ(ParseRsaFrame(transport.Sent[0].Data, pair.PublicKey, own), key);
    // An empty payload fails conversion before the factors are used, just as with a text-only key.
    EXPECT_THROW(ParseRsaFrame("590000", pair.PublicKey, own), EConvertError);
}

TEST(Frames, RsaFrameFaultsPassOn) {
    EXPECT_THROW(ParseRsaFrame("590000", MerchantKeys().PublicKey, MerchantKeys().PrivateKey),
                 EConvertError); // "String has incorrect length"
    // A malformed length fails first in the case above; here the empty public key is refused as
    // EInvalidKey.
    EXPECT_THROW(ParseRsaFrame("5900AC", "", MerchantKeys().PrivateKey), EInvalidKey);
}

TEST(Frames, JoinedFrame) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    TKomunikace k(clock, transport);
    // Both parts are already framed with their own length fields; the joined frame is the type
    // followed by them verbatim, with no outer length.
    k.SendJoinedFrame("0004ABCD", "0002EF", "gw", 0x4F, 2003);
    test::RunOutbox(k.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 1u);
    EXPECT_EQ(transport.Sent[0].Data, "4F0004ABCD0002EF");
    EXPECT_EQ(transport.Sent[0].Port, 2003);
}

TEST(Frames, SendFaultIsShownWhenTheDatagramIsDue) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    // Any send to this host throws, standing in for a transport fault.
    transport.FailFor["0.0.0.0"] = "Null Remote Address";
    TKomunikace k(clock, transport);
    std::vector<std::string> faults;
    k.Outbox().SetFaultSink([&](const std::string& m) { faults.push_back(m); });
    k.SendPlainFrame("0.0.0.0", 2000, "x", 0x60);
    // Queuing never touches the transport, so the fault can only appear once the datagram falls
    // due.
    EXPECT_TRUE(faults.empty());
    test::RunOutbox(k.Outbox(), clock);
    // The sink gets the transport's message with the address and port appended.
    EXPECT_EQ(faults,
              (std::vector<std::string>{"Null Remote Address (adresa \"0.0.0.0\", port 2000)"}));
    EXPECT_TRUE(transport.Sent.empty());
    // A datagram whose send failed is removed from the outbox, not left for another attempt.
    EXPECT_EQ(k.Outbox().Size(), 0u);
}

// --- envelopes ----------------------------------------------------------------------------

class EnvelopeRoundTrip : public ::testing::TestWithParam<Bytes> {};

TEST_P(EnvelopeRoundTrip, OpensToTheContent) {
    // A symmetric key with a zero byte and bytes above 0x7F checks that the key is used as raw
    // bytes.
    const Bytes symmetric("k\x00\xFF\x80y", 5);
    Bytes envelope = BuildEnvelope(GetParam(), symmetric, MerchantKeys().PublicKey);
    Bytes frame = "15" + envelope; // a framed envelope is the type and the bare envelope
    EXPECT_EQ(
        OpenEnvelopeFrame(frame, symmetric, MerchantKeys().PublicKey, MerchantKeys().PrivateKey),
        GetParam());
}

// Contents cover empty, zero bytes, CP1250 text, line breaks and a long run of one high byte.
INSTANTIATE_TEST_SUITE_P(Contents, EnvelopeRoundTrip,
                         ::testing::Values(Bytes(), Bytes("558"), Bytes("\x00\x00\x00", 3),
                                           Cz("--- KONEC SPOJENÍ ---"),
                                           Bytes("\r\nA;2;300\r\nB;10;50"), Bytes(1000, '\xE8')));

TEST(Envelopes, SendEnvelopeFrameIsTypeAndBareEnvelope) {
    test::FakeClock clock;
    test::FakeTransport transport(clock);
    TKomunikace k(clock, transport);
    k.SendEnvelopeFrame("h", 2000, "abc", 0x16, MerchantKeys().PublicKey, "key");
    test::RunOutbox(k.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 1u);
    EXPECT_EQ(transport.Sent[0].Data, "16" + BuildEnvelope("abc", "key", MerchantKeys().PublicKey));
}

TEST(Envelopes, BodyLayout) {
    // The sealed text is MIME Base 64 of the body in cmCTS, so it has the body's length; an
    // empty content gives "0000" + "00AC" + 172 digest digits.
    Bytes sealed = SealEnvelope("", "key", MerchantKeys().PublicKey);
    Bytes body = FromFormat(sealed, fmtMIME64);
    // 4 digits of content length (zero here), 4 of digest length, and 172 digest digits, so 180.
    EXPECT_EQ(body.size(), 4u + 4u + 172u);
    Bytes envelope = BuildEnvelope("", "key", MerchantKeys().PublicKey);
    // The envelope's first four hex digits give the length of everything after them.
    EXPECT_EQ(envelope.substr(0, 4), IntToHex(static_cast<std::uint32_t>(envelope.size() - 4), 4));
}

TEST(Envelopes, WrongPrivateKeyGivesTheDigestErrorText) {
    Bytes frame = "09" + BuildEnvelope("1000", "key", MerchantKeys().PublicKey);
    // Opening with the customer's keys yields a digest mismatch, reported as the error text rather
    // than as an exception.
    EXPECT_EQ(OpenEnvelopeFrame(frame, "key", CustomerKeys().PublicKey, CustomerKeys().PrivateKey),
              DigestErrorText());
}

TEST(Envelopes, WrongSymmetricKeyIsAFaultOrTheErrorText) {
    Bytes frame = "09" + BuildEnvelope("1000", "key", MerchantKeys().PublicKey);
    try {
        Bytes r = OpenEnvelopeFrame(frame, "other key", MerchantKeys().PublicKey,
                                    MerchantKeys().PrivateKey);
        // A wrong key may decipher to a plausible body whose digest then fails, or to garbage that
        // faults; both outcomes are accepted.
        EXPECT_EQ(r, DigestErrorText());
    } catch (const Exception&) {
        SUCCEED(); // the deciphered length fields are noise
    }
}

TEST(Envelopes, DigestErrorTextBytes) {
    // Escapes give the exact bytes, so the test does not depend on how the source file is encoded.
    EXPECT_EQ(DigestErrorText(),
              "*** Chyba: Message digest vypo\xE8ten\xFD a message digest ze zpr\xE1vy nen\xED "
              "shodn\xFD !!!");
}

TEST(Envelopes, TamperedSealedTextIsRefusedOrDetected) {
    Bytes frame = "09" + BuildEnvelope("1000", "key", MerchantKeys().PublicKey);
    // Index 10 falls inside the hex of the sealed text, after the type and the four length digits;
    // swapping it for another hex letter keeps the frame parsable.
    frame[10] = frame[10] == 'A' ? 'B' : 'A';
    try {
        EXPECT_TRUE(
            OpenEnvelopeFrame(frame, "key", MerchantKeys().PublicKey, MerchantKeys().PrivateKey)
                .starts_with("***"));
    } catch (const Exception&) {
        SUCCEED();
    }
}

// --- bare envelopes and bodies of one's own ------------------------------------------------

TEST(BareEnvelopes, OpenToTheContentAndIgnoreWhatFollows) {
    Bytes envelope = BuildEnvelope(Bytes("pay\x00me", 6), "sk", MerchantKeys().PublicKey);
    // The envelope's own length field bounds the read, so the trailing frame after it is never
    // looked at.
    for (const Bytes& text : {envelope, envelope + "0004ABCD"})
        EXPECT_EQ(OpenBareEnvelope(text, "sk", MerchantKeys().PublicKey, MerchantKeys().PrivateKey),
                  Bytes("pay\x00me", 6));
}

TEST(BareEnvelopes, BadLengthFieldIsAConversionFault) {
    // A non-hex envelope length fails the same integer conversion as a bad frame header.
    EXPECT_EQ(ConvertFault([] {
                  OpenBareEnvelope("zz00ABCD", "sk", MerchantKeys().PublicKey,
                                   MerchantKeys().PrivateKey);
              }),
              "'$zz00' is not a valid integer value");
}

// A peer may build a body itself: with the digest field of its own content it opens like any
// envelope; with the digest of other bytes the receiver sees the digest error text.
TEST(BareEnvelopes, OwnBodyOpensOnlyWithTheDigestOfItsContent) {
    const Bytes content = "A;2;300\r\nB;10;50";
    struct Case {
        Bytes DigestOf;
        Bytes Expected;
    };
    for (const Case& c : {Case{content, content}, Case{content + " ", DigestErrorText()},
                          Case{"", DigestErrorText()}}) {
        // The body is built by hand: content length in four hex digits, the content, then a digest
        // field for DigestOf, which may differ from the content.
        Bytes body = IntToHex(static_cast<std::uint32_t>(content.size()), 4) + content +
                     DigestField(c.DigestOf, MerchantKeys().PublicKey);
        Bytes hex = ToFormat(EncipherBody(body, "ck"), fmtHEX);
        // Enciphered with "ck", hex-encoded and prefixed by its own four-digit length, matching
        // what BuildEnvelope produces.
        Bytes envelope = IntToHex(static_cast<std::uint32_t>(hex.size()), 4) + hex;
        EXPECT_EQ(
            OpenBareEnvelope(envelope, "ck", MerchantKeys().PublicKey, MerchantKeys().PrivateKey),
            c.Expected)
            << c.DigestOf;
    }
}

TEST(BareEnvelopes, DigestFieldIsLengthAndHexOfTheRsaText) {
    Bytes field = DigestField("558", MerchantKeys().PublicKey);
    ASSERT_EQ(field.size(), 4u + 172u);
    EXPECT_EQ(field.substr(0, 4), "00AC");
    // The digest field is upper-case hex only, after its "00AC" length.
    EXPECT_EQ(field.find_first_not_of("0123456789ABCDEF"), Bytes::npos);
}

// --- dual frames --------------------------------------------------------------------------

TEST(DualFrames, ForwardPartAndContent) {
    const Bytes forward = "0008DEADBEEF";
    Bytes frame = "4F" + forward + BuildEnvelope("A;1;2", "ck", MerchantKeys().PublicKey);
    Bytes forwardPart;
    EXPECT_EQ(OpenDualFrame(frame, MerchantKeys().PublicKey, MerchantKeys().PrivateKey, "ck",
                            forwardPart),
              "A;1;2");
    // The forward part comes back with its length field, exactly as it stood in the frame.
    EXPECT_EQ(forwardPart, forward);
}

TEST(DualFrames, ForwardPartSurvivesABadSecondPart) {
    Bytes forwardPart = "old";
    EXPECT_EQ(ConvertFault([&] {
                  OpenDualFrame("4F0004ABCDzz00", MerchantKeys().PublicKey,
                                MerchantKeys().PrivateKey, "ck", forwardPart);
              }),
              "'$zz00' is not a valid integer value");
    // The forward part is stored before the second part is parsed, so a fault there still leaves
    // the new value in place of "old".
    EXPECT_EQ(forwardPart, "0004ABCD");
}

TEST(DualFrames, EmptyForwardPart) {
    Bytes frame = "4F0000" + BuildEnvelope("x;1;1", "ck", MerchantKeys().PublicKey);
    Bytes forwardPart;
    EXPECT_EQ(OpenDualFrame(frame, MerchantKeys().PublicKey, MerchantKeys().PrivateKey, "ck",
                            forwardPart),
              "x;1;1");
    // A zero-length forward part is still returned as its length field "0000".
    EXPECT_EQ(forwardPart, "0000");
}

// --- bounded copies -----------------------------------------------------------------------

TEST(Copy, NeverReadsPastTheEnd) {
    // Copy counts from 1: position 3 is 'c'. A count past the end is cut short, a start past the
    // end gives empty, a start of 0 reads from the first character, and a negative count gives
    // empty.
    EXPECT_EQ(Copy("abcdef", 3, 2), "cd");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 100000, 5), "");
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
}

// --- symmetric keys -----------------------------------------------------------------------

TEST(SymmetricKeys, TwentyFourCharactersNever255AndAllDifferent) {
    std::set<Bytes> seen;
    std::array<int, 256> counts{};
    for (int i = 0; i < 1000; ++i) {
        // Among the 1000 keys, any repeat is caught by the set and any 0xFF by counts[255].
        Bytes key = MakeSymmetricKey(24);
        ASSERT_EQ(key.size(), 24u);
        for (char c : key) ++counts[static_cast<unsigned char>(c)];
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(counts[255], 0);
    // 24,000 draws over 255 values: each is expected about 94 times; a value missing entirely
    // or drawn three times as often would show a broken draw.
    for (int v = 0; v < 255; ++v) {
        EXPECT_GT(counts[static_cast<std::size_t>(v)], 30) << v;
        EXPECT_LT(counts[static_cast<std::size_t>(v)], 280) << v;
    }
    // A zero length gives an empty key, not a fault.
    EXPECT_EQ(MakeSymmetricKey(0), "");
}

} // namespace
} // namespace velkor
