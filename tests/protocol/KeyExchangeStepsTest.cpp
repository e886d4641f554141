// The key exchange as the merchant reports it to the order book: a 0x63 and a 0x59 when they
// are handled, the 0x60 to the customer only when it actually leaves, and never a 0x60 that the
// outbox dropped for load or that could not be sent.
#include "Fakes.h"
#include "Keys.h"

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
using test::MerchantKeys;

const std::string kCustomerIP = "127.0.0.2";

class KeyExchangeSteps : public ::testing::Test, public IOrderSteps {
protected:
    struct Reported {
        std::string Customer;
        TExchangeStep Step;
        std::int64_t AtMs; // the merchant's monotonic clock when it was reported
    };

    void SetUp() override {
        merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
    }

    void OrderAccepted(const TAcceptedOrder&) override {}
    void OrderDigestError(const std::string&) override {}
    void OrderReplayed(const TAcceptedOrder&, const Bytes&) override {}
    void Step(const std::string& customer, TExchangeStep step, const Bytes&) override {
        reported.push_back({customer, step, clock.Monotonic});
    }

    void CustomerKey(const std::string& from = kCustomerIP) {
        merchant.Receive(MakeFrame(0x63, ToFormat(CustomerKeys().PublicKey, fmtHEX)), from);
    }
    void SymmetricKey(const std::string& from = kCustomerIP) {
        TRSA rsa;
        rsa.SetKeyBits(TKeyBits::kb0512);
        rsa.SetPublicKey(MerchantKeys().PublicKey);
        merchant.Receive(
            MakeFrame(0x59, ToFormat(rsa.PublicEncipher("customer symmetric key!!"), fmtHEX)),
            from);
    }
    std::vector<Reported> Of(TExchangeStep step) const {
        std::vector<Reported> of;
        std::copy_if(reported.begin(), reported.end(), std::back_inserter(of),
                     [&](const Reported& r) { return r.Step == step; });
        return of;
    }
    std::size_t KeyRepliesSent() const {
        return std::count_if(transport.Sent.begin(), transport.Sent.end(),
                             [](const auto& d) { return HeaderNumber(d.Data, 1, 2) == 0x60; });
    }

    std::vector<Reported> reported;
    test::FakeLog log;
    test::FakeSettings settings;
    test::FakeClock clock;
    test::FakeTransport transport{clock};
    TKomunikace komunikace{clock, transport};
    THashManager hashManager1{nullptr};
    TMerchant merchant{log, settings, komunikace, hashManager1, *this};
};

TEST_F(KeyExchangeSteps, KeyReplyIsReportedWhenItLeavesNotWhenQueued) {
    const std::int64_t start = clock.Monotonic;
    CustomerKey();
    ASSERT_EQ(Of(TExchangeStep::CustomerKeyReceived).size(), 1u);
    EXPECT_EQ(Of(TExchangeStep::CustomerKeyReceived)[0].AtMs, start);
    // Queued, waiting for its second: not sent, so not reported.
    EXPECT_TRUE(transport.Sent.empty());
    EXPECT_TRUE(Of(TExchangeStep::MerchantKeySent).empty());

    test::RunOutbox(komunikace.Outbox(), clock);
    ASSERT_EQ(transport.Sent.size(), 1u);
    const std::vector<Reported> sent = Of(TExchangeStep::MerchantKeySent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Customer, kCustomerIP);
    EXPECT_EQ(sent[0].AtMs, transport.Sent[0].SentAtMs);
    EXPECT_EQ(sent[0].AtMs, start + 1000);

    SymmetricKey();
    ASSERT_EQ(Of(TExchangeStep::CustomerSymmetricKeyReceived).size(), 1u);
    EXPECT_EQ(Of(TExchangeStep::CustomerSymmetricKeyReceived)[0].Customer, kCustomerIP);
    EXPECT_EQ(reported.size(), 3u);
}

// More 0x63 from one address than the outbox keeps for it: the dropped answers were never
// sent, and only those that left are reported.
TEST_F(KeyExchangeSteps, KeyRepliesDroppedForLoadAreNotReported) {
    const std::size_t asked = TOutbox::kMaxPerDestination + 6;
    for (std::size_t i = 0; i < asked; ++i) CustomerKey();
    test::RunOutbox(komunikace.Outbox(), clock);
    EXPECT_EQ(komunikace.Outbox().Dropped(), 6u);
    EXPECT_EQ(Of(TExchangeStep::CustomerKeyReceived).size(), asked);
    EXPECT_EQ(KeyRepliesSent(), TOutbox::kMaxPerDestination);
    EXPECT_EQ(Of(TExchangeStep::MerchantKeySent).size(), TOutbox::kMaxPerDestination);
}

TEST_F(KeyExchangeSteps, KeyReplyThatCouldNotBeSentIsNotReported) {
    transport.FailFor[kCustomerIP] = "network is unreachable";
    CustomerKey();
    test::RunOutbox(komunikace.Outbox(), clock);
    EXPECT_TRUE(transport.Sent.empty());
    EXPECT_EQ(Of(TExchangeStep::CustomerKeyReceived).size(), 1u);
    EXPECT_TRUE(Of(TExchangeStep::MerchantKeySent).empty());
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_TRUE(log.Lines.back().starts_with("***")) << log.Lines.back();
}

// The merchant gone before its answer leaves: the outbox that outlives it reports nothing.
TEST_F(KeyExchangeSteps, KeyReplyLeavingAfterTheMerchantIsGoneReportsNothing) {
    TKomunikace other{clock, transport};
    {
        TMerchant shortLived{log, settings, other, hashManager1, *this};
        shortLived.MerchantPublicKey = MerchantKeys().PublicKey;
        shortLived.Receive(MakeFrame(0x63, ToFormat(CustomerKeys().PublicKey, fmtHEX)),
                           kCustomerIP);
    }
    test::RunOutbox(other.Outbox(), clock);
    EXPECT_EQ(KeyRepliesSent(), 1u);
    EXPECT_TRUE(Of(TExchangeStep::MerchantKeySent).empty());
}

} // namespace
} // namespace velkor
