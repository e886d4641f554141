// What outlives a gateway phase or a customer's turn in the bounded state: a verdict that
// comes after the timeout with no other order waiting, a copy of one customer's verdict during
// the next customer's phase, and the state of a customer used recently when the thousand-state
// bound drops the one idle longest.
#include "Fakes.h"
#include "Keys.h"

#include "base/Cp1250.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "protocol/Merchant.h"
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

const std::string kGatewayIP = "10.0.0.9";
const Bytes kCreditPrefix = Cz("   Na účet obchodníka byla připsána částka ");

// The steps the merchant reports, as the order book would get them.
class StepList final : public IOrderSteps {
public:
    void OrderAccepted(const TAcceptedOrder& order) override { Accepted.push_back(order.Customer); }
    void OrderDigestError(const std::string&) override {}
    void OrderReplayed(const TAcceptedOrder&, const Bytes&) override {}
    void Step(const std::string& customer, TExchangeStep step, const Bytes&) override {
        Steps.emplace_back(customer, step);
    }
    bool Has(TExchangeStep step) const {
        return std::any_of(Steps.begin(), Steps.end(),
                           [&](const auto& s) { return s.second == step; });
    }
    std::vector<std::string> Accepted;
    std::vector<std::pair<std::string, TExchangeStep>> Steps;
};

struct Customer {
    std::string IP;
    Bytes Symmetric;
    Bytes Forward;
};

class LateMessages : public ::testing::Test {
protected:
    const Customer A{"127.0.0.2", "customer A's symmetric k", "0004AAAA"};
    const Customer B{"127.0.0.3", "customer B's symmetric k", "0004BBBB"};

    void SetUp() override {
        merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
        settings.Fields[TSetting::GatewayAddress] = kGatewayIP;
    }
    // One datagram handled, and what it queued sent, each answer after its second.
    void Take(const Bytes& frame, const std::string& from) {
        merchant.Receive(frame, from);
        test::RunOutbox(komunikace.Outbox(), clock);
    }
    void Hello(const Customer& c) {
        Take(MakeFrame(0x63, ToFormat(CustomerKeys().PublicKey, fmtHEX)), c.IP);
        TRSA rsa;
        rsa.SetKeyBits(TKeyBits::kb0512);
        rsa.SetPublicKey(MerchantKeys().PublicKey);
        Take(MakeFrame(0x59, ToFormat(rsa.PublicEncipher(c.Symmetric), fmtHEX)), c.IP);
    }
    void Order(const Customer& c) {
        Take("4F" + c.Forward + BuildEnvelope("A;1;1", c.Symmetric, MerchantKeys().PublicKey),
             c.IP);
    }
    // The gateway's key for the exchange in the phase; returns the symmetric key it got.
    Bytes GatewayKey() {
        const std::size_t first = transport.Sent.size();
        Take(MakeFrame(0x5F, ToFormat(GatewayKeys().PublicKey, fmtHEX)), kGatewayIP);
        if (transport.Sent.size() != first + 3) return {};
        return ParseRsaFrame(transport.Sent[first].Data, GatewayKeys().PublicKey,
                             GatewayKeys().PrivateKey);
    }
    Bytes VerdictFrame(const Bytes& text, const Bytes& key) {
        return MakeFrame(0x09, ToFormat(SealEnvelope(text, key, MerchantKeys().PublicKey), fmtHEX));
    }
    bool Credited() const {
        return std::any_of(log.Lines.begin(), log.Lines.end(),
                           [](const Bytes& l) { return l.starts_with(kCreditPrefix); });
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

// The customer was told that the payment failed; the gateway's verdict that comes later, with
// no other order to start a phase meanwhile, must not be shown or recorded as a credit.
TEST_F(LateMessages, VerdictAfterTheTimeoutWithNothingWaitingIsNoCredit) {
    Hello(A);
    Order(A);
    const Bytes key = GatewayKey();
    ASSERT_FALSE(key.empty());
    clock.Monotonic += kGatewayTimeoutMs;
    merchant.CheckGatewayTimeout();
    ASSERT_FALSE(merchant.GatewayPhaseActive());
    ASSERT_TRUE(merchant.WaitingOrders().empty());
    ASSERT_TRUE(steps.Has(TExchangeStep::GatewayTimeout));

    log.Lines.clear();
    steps.Steps.clear();
    Take(VerdictFrame("211", key), kGatewayIP);
    EXPECT_FALSE(Credited());
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_TRUE(log.Lines.back().starts_with("***")) << log.Lines.back();
    EXPECT_FALSE(steps.Has(TExchangeStep::Credited));
}

// A's verdict, copied and sent again while B's phase waits for the gateway's key: the key that
// opened it belongs to A's phase, so it neither ends B's phase nor credits anything.
TEST_F(LateMessages, CopyOfTheLastVerdictDuringTheNextPhaseIsRefused) {
    Hello(A);
    Hello(B);
    Order(A);
    Order(B);
    const Bytes key = GatewayKey();
    ASSERT_FALSE(key.empty());
    const Bytes verdict = VerdictFrame("209", key);
    Take(verdict, kGatewayIP);
    ASSERT_TRUE(Credited());
    ASSERT_EQ(merchant.GatewayCustomer(), B.IP);

    log.Lines.clear();
    steps.Steps.clear();
    Take(verdict, kGatewayIP);
    EXPECT_FALSE(Credited());
    EXPECT_FALSE(steps.Has(TExchangeStep::Credited));
    EXPECT_TRUE(merchant.GatewayPhaseActive());
    EXPECT_EQ(merchant.GatewayCustomer(), B.IP);
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_TRUE(log.Lines.back().starts_with("***")) << log.Lines.back();
}

// Past the bound, the state dropped is the one idle longest: the first customer made, used
// again since, keeps its keys; the second one made goes.
TEST_F(LateMessages, RecentlyUsedCustomerOutlivesTheBoundThoughMadeFirst) {
    auto ip = [](std::size_t i) {
        return "10.4." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    };
    Hello(A);
    for (std::size_t i = 0; i + 1 < kMaxCustomers; ++i) merchant.UseCustomer(ip(i));
    ASSERT_EQ(merchant.CustomerCount(), kMaxCustomers);
    // A sends its symmetric key again: its state is now the one used last. (An order would
    // make A busy, and a busy state stays anyway.)
    TRSA rsa;
    rsa.SetKeyBits(TKeyBits::kb0512);
    rsa.SetPublicKey(MerchantKeys().PublicKey);
    Take(MakeFrame(0x59, ToFormat(rsa.PublicEncipher(A.Symmetric), fmtHEX)), A.IP);
    ASSERT_FALSE(merchant.GatewayPhaseActive());
    Take(MakeFrame(0x63, ToFormat(CustomerKeys().PublicKey, fmtHEX)), "10.5.0.1");
    ASSERT_NE(merchant.Customer(A.IP), nullptr);
    EXPECT_EQ(merchant.Customer(A.IP)->CustomerSymmetricKey.Get(), A.Symmetric);
    EXPECT_EQ(merchant.Customer(ip(0)), nullptr);
    EXPECT_NE(merchant.Customer(ip(1)), nullptr);
    EXPECT_EQ(merchant.CustomerCount(), kMaxCustomers);
}

} // namespace
} // namespace velkor
