// The key exchange's times: the recorder keeps each customer's 0x63, 0x60 and 0x59 until that
// customer's order makes an exchange, writes them ahead of the order's step, starts over on a
// new 0x63, and forgets the oldest customer's when too many never order.
#include "BookFixture.h"
#include "Fakes.h"

#include "orders/OrderRecorder.h"
#include "orders/SqliteOrderBook.h"

#include <gtest/gtest.h>

namespace velkor::test {
namespace {

using K = TStepKind;

class KeyExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder.Open(path)); }

    void Order(const std::string& customer) {
        TAcceptedOrder order;
        order.Customer = customer;
        order.Lines = {{"A", 1, 100}};
        order.Goods = order.Total = 100;
        order.Postage = order.Packing = 0;
        order.Gateway = "127.0.0.9";
        recorder.OrderAccepted(order);
    }
    void Steps(const std::string& customer, std::initializer_list<TExchangeStep> steps) {
        for (TExchangeStep step : steps) recorder.Step(customer, step, {});
    }
    // The kinds of the newest exchange's steps, and whether they carry any text.
    std::vector<K> Newest(bool* anyText = nullptr) {
        TSqliteOrderBook book(path, TBookAccess::Read);
        std::vector<K> kinds;
        const TExchangeDetail d = *book.Detail(book.Exchanges().front().Id);
        for (const TRecordedStep& s : d.Steps) {
            kinds.push_back(s.Kind);
            if (anyText && !s.Detail.empty()) *anyText = true;
        }
        return kinds;
    }

    BookFolder folder;
    std::string path = folder.File("orders.sqlite");
    FakeLog log;
    std::int64_t now = 1'000'000;
    TOrderRecorder recorder{log, [this] { return now += 250; }};
};

constexpr TExchangeStep kKey = TExchangeStep::CustomerKeyReceived;
constexpr TExchangeStep kReply = TExchangeStep::MerchantKeySent;
constexpr TExchangeStep kSymmetric = TExchangeStep::CustomerSymmetricKeyReceived;

TEST_F(KeyExchange, IsWrittenAheadOfTheOrderWithTimesOnly) {
    Steps("127.0.0.2", {kKey, kReply, kSymmetric});
    // Nothing is in the book before the order: there is no exchange yet.
    EXPECT_EQ(recorder.Revision(), 0u);
    Order("127.0.0.2");
    bool anyText = false;
    EXPECT_EQ(Newest(&anyText),
              (std::vector<K>{K::CustomerKeyReceived, K::MerchantKeySent,
                              K::CustomerSymmetricKeyReceived, K::OrderReceived}));
    EXPECT_FALSE(anyText);
    TSqliteOrderBook book(path, TBookAccess::Read);
    TExchangeDetail d = *book.Detail(book.Exchanges().front().Id);
    // Each at the time it happened (the clock moves 250 ms a reading), before the order's.
    EXPECT_EQ(d.Steps[1].At - d.Steps[0].At, 250);
    EXPECT_EQ(d.Steps[2].At - d.Steps[1].At, 250);
    EXPECT_EQ(d.Steps[3].At - d.Steps[2].At, 250);
    EXPECT_EQ(d.Exchange.Started, d.Steps[3].At);

    // The next order of the same customer had no key exchange of its own.
    Order("127.0.0.2");
    EXPECT_EQ(Newest(), (std::vector<K>{K::OrderReceived}));
}

TEST_F(KeyExchange, BelongsToItsOwnCustomerAndStartsOverOnANewKey) {
    Steps("127.0.0.2", {kKey, kReply, kKey, kReply, kSymmetric});
    Steps("127.0.0.3", {kKey});
    recorder.OrderDigestError("127.0.0.3");
    EXPECT_EQ(Newest(), (std::vector<K>{K::CustomerKeyReceived, K::OrderDigestError}));
    Order("127.0.0.2");
    EXPECT_EQ(Newest(), (std::vector<K>{K::CustomerKeyReceived, K::MerchantKeySent,
                                        K::CustomerSymmetricKeyReceived, K::OrderReceived}));
}

// A refused replay opened with the keys of the address's latest key exchange: it takes that
// key exchange, and the refusal follows the order.
TEST_F(KeyExchange, GoesWithARefusedReplay) {
    Steps("127.0.0.2", {kKey, kReply, kSymmetric});
    TAcceptedOrder replay;
    replay.Customer = "127.0.0.2";
    replay.Lines = {{"A", 1, 100}};
    replay.Goods = replay.Total = 100;
    replay.Postage = replay.Packing = 0;
    replay.Gateway = "127.0.0.9";
    recorder.OrderReplayed(replay, "*** replayed");
    EXPECT_EQ(Newest(),
              (std::vector<K>{K::CustomerKeyReceived, K::MerchantKeySent,
                              K::CustomerSymmetricKeyReceived, K::OrderReceived, K::Replayed}));
    // The replay's 0x60 leaves after its order was written: no later order gets it.
    Steps("127.0.0.2", {kReply});
    Order("127.0.0.2");
    EXPECT_EQ(Newest(), (std::vector<K>{K::OrderReceived}));
}

TEST_F(KeyExchange, RepeatedMessagesKeepTheirLatestTimeOnly) {
    Steps("127.0.0.2", {kKey, kReply, kSymmetric});
    for (int i = 0; i < 100; ++i) Steps("127.0.0.2", {kSymmetric, kReply});
    Order("127.0.0.2");
    EXPECT_EQ(Newest(), (std::vector<K>{K::CustomerKeyReceived, K::CustomerSymmetricKeyReceived,
                                        K::MerchantKeySent, K::OrderReceived}));
}

TEST_F(KeyExchange, OfCustomersThatNeverOrderIsBounded) {
    // One more customer than are kept: the first, whose key exchange is the oldest, goes.
    for (int i = 0; i <= 1000; ++i)
        Steps("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), {kKey});
    Order("10.0.0.0");
    EXPECT_EQ(Newest(), (std::vector<K>{K::OrderReceived}));
    Order("10.0.3.232"); // the 1001st
    EXPECT_EQ(Newest(), (std::vector<K>{K::CustomerKeyReceived, K::OrderReceived}));
}

} // namespace
} // namespace velkor::test
