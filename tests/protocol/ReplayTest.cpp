// Payments that must reach the gateway once: the keyed digests of forwarded payment blocks
// (HMAC-SHA-1 against RFC 2202, the bound), replayed orders, and who may speak for the gateway
// within a phase (its address, its one key).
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
#include <ostream>
#include <string>
#include <vector>

namespace velkor {
namespace {

using test::CustomerKeys;
using test::GatewayKeys;
using test::MerchantKeys;

std::string Hex(const TSha1Digest& d) {
    std::string hex;
    for (std::uint8_t b : d) hex += IntToHex(b, 2);
    return hex;
}

// --- HMAC-SHA-1 and the digests ------------------------------------------------------------

struct HmacCase {
    Bytes Key;
    Bytes Data;
    const char* Mac;
};

// The test cases of RFC 2202, section 3.
TEST(HmacSha1, Rfc2202) {
    Bytes key4;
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
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Hex(HmacSha1(cases[i].Key, cases[i].Data)), cases[i].Mac) << "case " << i + 1;
}

TEST(ReplayGuard, DigestIsKeyedWithTheRunsOwnKey) {
    const Bytes block = "0006AABBCC";
    TReplayGuard run1, run2;
    EXPECT_NE(run1.Digest(block), run2.Digest(block));
    EXPECT_EQ(run1.Digest(block), run1.Digest(block));
    TReplayGuard given(SecretBytes(Bytes("a key of the test")));
    EXPECT_EQ(given.Digest(block), HmacSha1("a key of the test", block));
}

TEST(ReplayGuard, KeepsTheNewestHundredThousand) {
    TReplayGuard guard;
    auto block = [](std::size_t i) { return "block " + std::to_string(i); };
    for (std::size_t i = 0; i < TReplayGuard::kMaxRemembered; ++i)
        guard.Remember(guard.Digest(block(i)));
    EXPECT_EQ(guard.Size(), 100000u);
    EXPECT_TRUE(guard.Forwarded(block(0)));
    EXPECT_FALSE(guard.Forwarded(block(100000)));
    // Remembering a known block again neither grows the set nor makes the block newer.
    guard.Remember(guard.Digest(block(0)));
    EXPECT_EQ(guard.Size(), 100000u);

    guard.Remember(guard.Digest(block(100000)));
    EXPECT_EQ(guard.Size(), 100000u);
    EXPECT_FALSE(guard.Forwarded(block(0))) << "the oldest is forgotten first";
    EXPECT_TRUE(guard.Forwarded(block(1)));
    EXPECT_TRUE(guard.Forwarded(block(100000)));
}

// --- the merchant ------------------------------------------------------------------------------

const std::string kCustomerIP = "10.0.0.5";
const std::string kGatewayIP = "10.0.0.9";
const std::string kStranger = "10.0.0.66";
const Bytes kReplayed = Cz("*** Chyba: tato platba už byla platební bráně předána, opakovaná "
                           "objednávka se odmítá");

Bytes KeyFrame(int type, const Bytes& publicKey) {
    return MakeFrame(type, ToFormat(publicKey, fmtHEX));
}

Bytes SymmetricKeyFrame(const Bytes& key) {
    TRSA rsa;
    rsa.SetKeyBits(TKeyBits::kb0512);
    rsa.SetPublicKey(MerchantKeys().PublicKey);
    return MakeFrame(0x59, ToFormat(rsa.PublicEncipher(key), fmtHEX));
}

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
    void OrderReplayed(const TAcceptedOrder& order, const Bytes& text) override {
        Steps.push_back("replayed");
        EXPECT_EQ(text, kReplayed);
        EXPECT_EQ(order.Total, 558);
    }
    std::vector<std::string> Steps;
};

// One customer's datagrams, as it sent them.
struct Sent {
    Bytes Hello, Key, Order;
};

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
        settings.Fields[TSetting::GatewayAddress] = kGatewayIP;
    }

    void Deliver(const Bytes& frame, const std::string& from) {
        merchant.Receive(frame, from);
        test::RunOutbox(komunikace.Outbox(), clock);
    }
    // An honest customer's datagrams: fresh keys and a fresh payment block each time.
    Sent Customer(const Bytes& symmetric, const Bytes& forward) {
        return {KeyFrame(0x63, CustomerKeys().PublicKey), SymmetricKeyFrame(symmetric),
                "4F" + forward +
                    BuildEnvelope("A;2;300\r\nB;10;50", symmetric, MerchantKeys().PublicKey)};
    }
    void Send(const Sent& s) {
        Deliver(s.Hello, kCustomerIP);
        Deliver(s.Key, kCustomerIP);
        Deliver(s.Order, kCustomerIP);
    }
    // The gateway's key from `from`; the symmetric key of the 0x58 it got back, if any.
    Bytes GatewayKey(const std::string& from = kGatewayIP) {
        const std::size_t first = transport.Sent.size();
        Deliver(KeyFrame(0x5F, GatewayKeys().PublicKey), from);
        if (transport.Sent.size() == first) return {};
        return ParseRsaFrame(transport.Sent[first].Data, GatewayKeys().PublicKey,
                             GatewayKeys().PrivateKey);
    }
    void Credit(const Bytes& key, const std::string& from = kGatewayIP) {
        Deliver(EnvelopeFrame(0x09, "558", key), from);
    }
    // Sends and credits one exchange.
    void CreditedExchange(const Sent& s) {
        Send(s);
        Credit(GatewayKey());
    }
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
    test::FakeTransport transport{clock};
    TKomunikace komunikace{clock, transport};
    THashManager hashManager1{nullptr};
    StepList steps;
    TMerchant merchant{log, settings, komunikace, hashManager1, steps};
};

struct ReplayCase {
    const char* Name;
    bool WholeExchange; // 0x63, 0x59 and 0x4F, or the 0x4F alone
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.Name;
}

class ReplayedOrders : public Replay, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayedOrders, AreRefusedWithoutAGatewayPhase) {
    const Sent honest = Customer("customer symmetric key!!", "0006AABBCC");
    CreditedExchange(honest);
    ASSERT_EQ(Credits(), 1);
    Clear();

    if (GetParam().WholeExchange)
        Send(honest);
    else
        Deliver(honest.Order, kCustomerIP);

    EXPECT_FALSE(merchant.GatewayPhaseActive());
    // The refusal follows the order's table, and nothing goes to the gateway.
    ASSERT_GE(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines.end()[-2], kReplayed);
    EXPECT_EQ(log.Lines.back(), EndLine());
    const std::vector<std::string> expected =
        GetParam().WholeExchange
            ? std::vector<std::string>{"60 " + kCustomerIP, "16 " + kCustomerIP}
            : std::vector<std::string>{"16 " + kCustomerIP};
    EXPECT_EQ(Types(), expected);
    EXPECT_EQ(OpenEnvelopeFrame(transport.Sent.back().Data, "customer symmetric key!!",
                                CustomerKeys().PublicKey, CustomerKeys().PrivateKey),
              kReplayed);
    EXPECT_EQ(steps.Steps, std::vector<std::string>{"replayed"});

    // A gateway key after all would send the block again: it is refused, nothing is sent.
    Clear();
    EXPECT_TRUE(GatewayKey().empty());
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0], Cz("*** Chyba: platba zákazníka 10.0.0.5 už byla platební bráně "
                               "předána, klíč platební brány se odmítá, nic se neodesílá"));
    EXPECT_TRUE(transport.Sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplayedOrders,
                         ::testing::Values(ReplayCase{"OrderAlone", false},
                                           ReplayCase{"WholeExchange", true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// Replayed while the exchange waits for its verdict: the refusal leaves the phase alone, and
// the gateway's verdict still credits the customer.
TEST_F(Replay, OrderReplayedBeforeTheVerdictLeavesThePhaseAlone) {
    const Sent honest = Customer("customer symmetric key!!", "0006AABBCC");
    Send(honest);
    const Bytes key = GatewayKey();
    Clear();
    Deliver(honest.Order, kCustomerIP);
    EXPECT_TRUE(Logged(kReplayed));
    EXPECT_EQ(Types(), std::vector<std::string>{"16 " + kCustomerIP});
    EXPECT_TRUE(merchant.GatewayPhaseActive());
    Credit(key);
    EXPECT_EQ(Credits(), 1);
    EXPECT_EQ(steps.Steps.front(), "replayed");
    EXPECT_EQ(steps.Steps.back(), std::to_string(static_cast<int>(TExchangeStep::Credited)));
}

TEST_F(Replay, HonestCustomerOrderingTwiceWithFreshKeysIsCreditedTwice) {
    CreditedExchange(Customer("customer symmetric key!!", "0006AABBCC"));
    CreditedExchange(Customer("the next symmetric key!!", "0006DDEEFF"));
    EXPECT_EQ(Credits(), 2);
    EXPECT_FALSE(Logged(kReplayed));
    int payments = 0;
    for (const auto& d : transport.Sent)
        if (d.Host == kGatewayIP && d.Data.starts_with("4F")) ++payments;
    EXPECT_EQ(payments, 2);
}

// --- who speaks for the gateway --------------------------------------------------------------

TEST_F(Replay, SecondGatewayKeyInAPhaseChangesNothing) {
    Send(Customer("customer symmetric key!!", "0006AABBCC"));
    const Bytes key = GatewayKey();
    ASSERT_EQ(key.size(), 24u);
    const Bytes publicKey = merchant.GatewayPublicKey;
    Clear();

    // The gateway's own address, and the same key or another: no second 0x58, 0x4F or 0x03.
    for (const Bytes& gatewayKey : {GatewayKeys().PublicKey, CustomerKeys().PublicKey}) {
        Deliver(KeyFrame(0x5F, gatewayKey), kGatewayIP);
        EXPECT_EQ(log.Lines, (std::vector<Bytes>{Cz("*** Chyba: další klíč platební brány od "
                                                    "10.0.0.9 v téže výměně se nepřijímá, nic "
                                                    "se nemění")}));
        EXPECT_TRUE(transport.Sent.empty());
        EXPECT_EQ(merchant.GatewaySymmetricKey.Get(), key);
        EXPECT_EQ(merchant.GatewayPublicKey, publicKey);
        Clear();
    }
    Credit(key);
    EXPECT_EQ(Credits(), 1);
}

// Each gateway message from an address other than the one the phase's 0x60 went to: one line
// naming both, and the phase goes on as if it had not come.
TEST_F(Replay, GatewayMessagesFromAnotherAddressChangeNothing) {
    Send(Customer("customer symmetric key!!", "0006AABBCC"));
    for (int type : {0x5F, 0x09, 0x14, 0x19}) {
        Clear();
        const Bytes frame =
            type == 0x5F ? KeyFrame(0x5F, GatewayKeys().PublicKey) : EnvelopeFrame(type, "558", "");
        Deliver(frame, kStranger);
        EXPECT_EQ(log.Lines,
                  std::vector<Bytes>{Cz("*** Chyba: zpráva 0x") + IntToHex(type, 2) +
                                     Cz(" přišla od 10.0.0.66, platební brána této výměny je "
                                        "10.0.0.9, nic se nemění")});
        EXPECT_TRUE(transport.Sent.empty());
        EXPECT_TRUE(merchant.GatewayPhaseActive());
        EXPECT_EQ(merchant.GatewayPublicKey, "");
    }
    // The gateway itself is heard, its key taken, and then a stranger's verdict sealed with
    // that very key is still refused.
    const Bytes key = GatewayKey();
    ASSERT_EQ(key.size(), 24u);
    Clear();
    Credit(key, kStranger);
    EXPECT_EQ(Credits(), 0);
    EXPECT_TRUE(merchant.GatewayPhaseActive());
    Credit(key);
    EXPECT_EQ(Credits(), 1);
}

// Before the phase's 0x60 has left, no message can be the gateway's answer to it.
TEST_F(Replay, GatewayKeyBeforeTheKeyReplyLeftIsRefused) {
    settings.Fields[TSetting::GatewayAddress] = "gateway.example";
    transport.Names["gateway.example"] = {true, kGatewayIP, {}};
    Send(Customer("customer symmetric key!!", "0006AABBCC"));
    Clear();
    Deliver(KeyFrame(0x5F, GatewayKeys().PublicKey), kGatewayIP);
    EXPECT_EQ(log.Lines, std::vector<Bytes>{Cz("*** Chyba: zpráva 0x5F od 10.0.0.9 přišla dřív, "
                                               "než klíč obchodníka odešel platební bráně "
                                               "gateway.example, nic se nemění")});
    // Once the name is looked up and the 0x60 has gone to its address, that address counts.
    transport.CompleteLookups();
    test::RunOutbox(komunikace.Outbox(), clock);
    EXPECT_EQ(GatewayKey().size(), 24u);
}

// A dotted address written otherwise in the settings is still the address the gateway
// answers from.
TEST_F(Replay, GatewayAddressWrittenShortIsTheSameAddress) {
    settings.Fields[TSetting::GatewayAddress] = "10.9";
    Send(Customer("customer symmetric key!!", "0006AABBCC"));
    EXPECT_EQ(GatewayKey("10.0.0.9").size(), 24u);
}

// Outside a phase the gateway's messages are handled as they always were.
TEST_F(Replay, WithoutAPhaseGatewayMessagesAreTakenFromAnyAddress) {
    CreditedExchange(Customer("customer symmetric key!!", "0006AABBCC"));
    const Bytes key = merchant.GatewaySymmetricKey.Get();
    Clear();
    Deliver(EnvelopeFrame(0x14, "Konec", key), kStranger);
    EXPECT_EQ(log.Lines, (std::vector<Bytes>{"Konec", EndLine()}));
}

} // namespace
} // namespace velkor
