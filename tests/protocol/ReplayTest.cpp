// The keyed digests that stand for forwarded payment blocks (HMAC-SHA-1 against RFC 2202), and
// a replayed order while the customer's own exchange is with the gateway: what the merchant
// reports of each.
#include "Fakes.h"
#include "Keys.h"

#include "base/Convert.h"
#include "base/Cp1250.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "protocol/Merchant.h"
#include "protocol/ReplayGuard.h"
#include "rsa/RSA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velkor {
namespace {

using test::CustomerKeys;
using test::GatewayKeys;
using test::MerchantKeys;

// Two hex digits per byte, in digest order, padded by IntToHex to width 2; a byte 0x0B gives "0B",
// not "B". The result can then be compared as a string with the expected MACs below.
std::string Hex(const TSha1Digest& d) {
    std::string hex;
    for (std::uint8_t b : d) hex += IntToHex(b, 2);
    return hex;
}

// --- HMAC-SHA-1 and the digests ------------------------------------------------------------

struct HmacCase {
    // Key and Data are raw byte strings. Mac is the expected digest written as 40 hex digits.
    Bytes Key;
    Bytes Data;
    const char* Mac;
};

// The test cases of RFC 2202, section 3.
TEST(HmacSha1, Rfc2202) {
    Bytes key4;
    // Case 4's key is the 25 bytes 0x01 through 0x19. It has no single fill byte, so it is built
    // in a loop.
    for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
    const std::vector<HmacCase> cases = {
        {Bytes(20, '\x0b'), "Hi There", "B617318655057264E28BC0B6FB378C8EF146BE00"},
        {"Jefe", "what do ya want for nothing?", "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
        {Bytes(20, '\xaa'), Bytes(50, '\xdd'), "125D7342B9AC11CD91A39AF48AA17B4F63F175D3"},
        {key4, Bytes(50, '\xcd'), "4C9007F4026250C6BC8414F9BF50C86C2D7235DA"},
        {Bytes(20, '\x0c'), "Test With Truncation", "4C1A03424B55E07FE7F27BE1D58BB9324A9A5A04"},
        {Bytes(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "AA4AE5E15272D00E95705637CE8A3B55ED402112"},
        {Bytes(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "E8E99D0F45237D786D6BBAA7965C7808BBFF1A91"},
    };
    // The failure message numbers cases from 1, matching the RFC's numbering.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Hex(HmacSha1(cases[i].Key, cases[i].Data)), cases[i].Mac) << "case " << i + 1;
}

// A guard made without a key must differ from another such guard on the same block, yet repeat
// itself. A guard given a key must digest exactly as HmacSha1 with that key first and the block
// second.
TEST(ReplayGuard, DigestIsKeyedWithTheRunsOwnKey) {
    const Bytes block = "0006AABBCC";
    TReplayGuard run1, run2;
    EXPECT_NE(run1.Digest(block), run2.Digest(block));
    EXPECT_EQ(run1.Digest(block), run1.Digest(block));
    TReplayGuard given(SecretBytes(Bytes("a key of the test")));
    EXPECT_EQ(given.Digest(block), HmacSha1("a key of the test", block));
}

// --- the merchant ------------------------------------------------------------------------------

const std::string kCustomerIP = "10.0.0.5";
// SetUp stores this as the gateway address setting. Types() labels datagrams sent here as
// "gateway".
const std::string kGatewayIP = "10.0.0.9";
// OrderReplayed checks this text byte for byte. The replay test also expects it in the log.
const Bytes kReplayed = Cz("*** Chyba: tato platba už byla platební bráně předána, opakovaná "
                           "objednávka se odmítá");

// The public key travels hex-encoded. The type byte tells the frames apart: 0x63 for the
// customer's key and 0x5F for the gateway's, as used below.
Bytes KeyFrame(int type, const Bytes& publicKey) {
    return MakeFrame(type, ToFormat(publicKey, fmtHEX));
}

// Enciphers the symmetric key under the merchant's 512-bit public key into a 0x59 frame. Only the
// private key that SetUp gives the merchant opens it.
Bytes SymmetricKeyFrame(const Bytes& key) {
    TRSA rsa;
    rsa.SetKeyBits(TKeyBits::kb0512);
    rsa.SetPublicKey(MerchantKeys().PublicKey);
    return MakeFrame(0x59, ToFormat(rsa.PublicEncipher(key), fmtHEX));
}

// Seals content for the merchant under a symmetric key. Credit passes the key the gateway got
// back, so the verdict opens under that exchange's key.
Bytes EnvelopeFrame(int type, const Bytes& content, const Bytes& symmetric) {
    return MakeFrame(type,
                     ToFormat(SealEnvelope(content, symmetric, MerchantKeys().PublicKey), fmtHEX));
}

// The steps the merchant reports, as "accepted", "replayed" or the step's number.
class StepList final : public IOrderSteps {
public:
    void OrderAccepted(const TAcceptedOrder&) override { Steps.push_back("accepted"); }
    void OrderDigestError(const std::string&) override { Steps.push_back("digest error"); }
    void Step(const std::string&, TExchangeStep step, const Bytes&) override {
        Steps.push_back(std::to_string(static_cast<int>(step)));
    }
    // Checks at the moment of the report that the refusal carries the fixed text and the first
    // order's total. A replay report about any other order fails here.
    void OrderReplayed(const TAcceptedOrder& order, const Bytes& text) override {
        Steps.push_back("replayed");
        EXPECT_EQ(text, kReplayed);
        EXPECT_EQ(order.Total, 558);
    }
    // Kept in report order; the test reads the first and the last entries.
    std::vector<std::string> Steps;
};

// One customer's datagrams, as it sent them.
struct Sent {
    // Order is "4F", then the forwarded block, then the sealed order lines. Delivering it a second
    // time alone is the replay.
    Bytes Hello, Key, Order;
};

class Replay : public ::testing::Test {
protected:
    // The keys and the gateway address must be in place before any frame arrives. The private key
    // is wrapped in SecretBytes.
    void SetUp() override {
        merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
        settings.Fields[TSetting::GatewayAddress] = kGatewayIP;
    }

    void Deliver(const Bytes& frame, const std::string& from) {
        merchant.Receive(frame, from);
        // Running the outbox on the fake clock moves whatever the merchant queued into
        // transport.Sent before the caller checks it.
        test::RunOutbox(komunikace.Outbox(), clock);
    }
    // An honest customer's datagrams: fresh keys and a fresh payment block each time.
    Sent Customer(const Bytes& symmetric, const Bytes& forward) {
        // The same symmetric key goes into the 0x59 frame and seals the order envelope, so the
        // merchant can open the order with the key it just received.
        return {KeyFrame(0x63, CustomerKeys().PublicKey), SymmetricKeyFrame(symmetric),
                "4F" + forward +
                    BuildEnvelope("A;2;300\r\nB;10;50", symmetric, MerchantKeys().PublicKey)};
    }
    void Send(const Sent& s) {
        // Hello, key, then order: the same sequence a customer sends.
        Deliver(s.Hello, kCustomerIP);
        Deliver(s.Key, kCustomerIP);
        Deliver(s.Order, kCustomerIP);
    }
    // The gateway's key; the symmetric key of the 0x58 it got back, if any.
    Bytes GatewayKey() {
        // The count is taken before delivery, so only datagrams caused by this key frame are read.
        // If none went out, the result is empty. Otherwise the first new datagram is opened as an
        // RSA frame with the gateway's key pair.
        const std::size_t first = transport.Sent.size();
        Deliver(KeyFrame(0x5F, GatewayKeys().PublicKey), kGatewayIP);
        if (transport.Sent.size() == first) return {};
        return ParseRsaFrame(transport.Sent[first].Data, GatewayKeys().PublicKey,
                             GatewayKeys().PrivateKey);
    }
    // The gateway's 0x09 verdict, with content "558", sealed under the key the gateway received.
    void Credit(const Bytes& key) { Deliver(EnvelopeFrame(0x09, "558", key), kGatewayIP); }
    // Clears the log, the sent datagrams and the steps, so later checks see only the replay's
    // effects.
    void Clear() {
        log.Lines.clear();
        transport.Sent.clear();
        steps.Steps.clear();
    }
    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto& d : transport.Sent)
            types.push_back(IntToHex(static_cast<std::uint32_t>(HeaderNumber(d.Data, 1, 2)), 2) +
                            (d.Host == kGatewayIP ? " gateway" : " " + d.Host));
        return types;
    }
    // Counts exact matches of the credit line for 558. A double credit would count 2.
    int Credits() const {
        return static_cast<int>(
            std::count(log.Lines.begin(), log.Lines.end(),
                       Cz("   Na účet obchodníka byla připsána částka 558 Kč")));
    }
    bool Logged(const Bytes& line) const {
        return std::find(log.Lines.begin(), log.Lines.end(), line) != log.Lines.end();
    }

    test::FakeLog log;
    test::FakeSettings settings;
    test::FakeClock clock;
    // Declaration order is construction order: transport needs clock, komunikace needs both, and
    // merchant needs everything above it.
    test::FakeTransport transport{clock};
    TKomunikace komunikace{clock, transport};
    THashManager hashManager1{nullptr};
    StepList steps;
    TMerchant merchant{log, settings, komunikace, hashManager1, steps};
};

// Replayed while the exchange waits for its verdict: the refusal leaves the phase alone, and
// the gateway's verdict still credits the customer.
TEST_F(Replay, OrderReplayedBeforeTheVerdictLeavesThePhaseAlone) {
    const Sent honest = Customer("customer symmetric key!!", "0006AABBCC");
    Send(honest);
    // The gateway now holds the exchange's key, and the exchange waits for the verdict.
    const Bytes key = GatewayKey();
    Clear();
    Deliver(honest.Order, kCustomerIP);
    EXPECT_TRUE(Logged(kReplayed));
    // The replay yields one 0x16 datagram to the customer and nothing to the gateway.
    EXPECT_EQ(Types(), std::vector<std::string>{"16 " + kCustomerIP});
    EXPECT_TRUE(merchant.GatewayPhaseActive());
    Credit(key);
    EXPECT_EQ(Credits(), 1);
    // The replay is reported before anything else. The exchange's last step is still the credit.
    EXPECT_EQ(steps.Steps.front(), "replayed");
    EXPECT_EQ(steps.Steps.back(), std::to_string(static_cast<int>(TExchangeStep::Credited)));
}

} // namespace
} // namespace velkor
