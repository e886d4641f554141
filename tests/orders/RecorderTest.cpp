// The recorder at its own seams: what opening a book does to an earlier run's exchanges, and a
// book whose writes fail in episodes, each of which the log must show.
#include "BookFixture.h"
#include "Fakes.h"

#include "base/Cp1250.h"
#include "orders/OrderRecorder.h"
#include "orders/SqliteOrderBook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velkor::test {
namespace {

TAcceptedOrder Accepted(const std::string& customer) {
    TAcceptedOrder order;
    order.Customer = customer;
    order.Lines = {{"A", 1, 1}};
    order.Goods = 1;
    order.Postage = 123;
    order.Packing = 85;
    order.Total = 209;
    order.Gateway = "127.0.0.1";
    return order;
}

// A merchant killed with an exchange open leaves it open in its book; the next run's recorder
// marks it interrupted, at the recorder's time, as it opens the book, and leaves a settled one
// alone.
TEST(Recorder, OpeningTheBookInterruptsAnEarlierRunsOpenExchanges) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    FakeLog log;
    std::int64_t open = 0, credited = 0;
    {
        TOrderRecorder earlier(log, [] { return std::int64_t{1000}; });
        ASSERT_TRUE(earlier.Open(path));
        earlier.OrderAccepted(Accepted("10.0.0.1"));
        earlier.Step("10.0.0.1", TExchangeStep::Credited, "209");
        earlier.OrderAccepted(Accepted("10.0.0.2"));
        auto list = earlier.Book()->Exchanges();
        ASSERT_EQ(list.size(), 2u);
        open = list[0].Id;
        credited = list[1].Id;
        ASSERT_EQ(list[0].Status, TExchangeStatus::Open);
    }
    TOrderRecorder next(log, [] { return std::int64_t{7000}; });
    ASSERT_TRUE(next.Open(path));
    auto detail = next.Book()->Detail(open);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->Exchange.Status, TExchangeStatus::Interrupted);
    EXPECT_EQ(detail->Exchange.Finished, 7000);
    EXPECT_EQ(detail->Steps.back().Kind, TStepKind::Interrupted);
    EXPECT_EQ(next.Book()->Detail(credited)->Exchange.Status, TExchangeStatus::Credited);
    EXPECT_TRUE(log.Lines.empty());
}

// A real book whose writes fail while the test says the disk is full.
class FillingBook final : public IOrderBook {
public:
    explicit FillingBook(const std::string& path) : FBook(path, TBookAccess::Write) {}
    std::int64_t Begin(const TNewExchange& e) override {
        Check();
        return FBook.Begin(e);
    }
    void Record(const TStep& s) override {
        Check();
        FBook.Record(s);
    }
    std::vector<TExchange> Exchanges(const TQuery& q) override { return FBook.Exchanges(q); }
    std::optional<TExchangeDetail> Detail(std::int64_t id) override { return FBook.Detail(id); }
    std::vector<std::int64_t> Import(const std::vector<TExchangeDetail>& exchanges) override {
        Check();
        return FBook.Import(exchanges);
    }
    int InterruptOpen(std::int64_t at) override { return FBook.InterruptOpen(at); }
    bool Full = false;

private:
    void Check() const {
        if (Full)
            throw EOrderBook(TBookFault::Full, "orders.sqlite", "the disk is full", "disk je plný");
    }
    TSqliteOrderBook FBook;
};

// Each episode of failing writes gets its line, however many writes fail within it: a second
// full disk after a write that worked is not silent.
TEST(Recorder, EachEpisodeOfFailingWritesIsShownOnce) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    FakeLog log;
    TOrderRecorder recorder(log);
    auto book = std::make_unique<FillingBook>(path);
    FillingBook& filling = *book;
    recorder.Use(std::move(book), path);
    const Bytes fault = Cz("*** Chyba: do knihy objednávek ") + path +
                        Cz(" nelze zapsat: disk je plný; výměna probíhá dál bez záznamu");
    struct Episode {
        bool Full;
        const char* Customer;
        std::size_t Lines; // in the log after the write
    };
    for (const Episode& e :
         {Episode{true, "10.0.0.1", 1}, Episode{true, "10.0.0.2", 1}, Episode{false, "10.0.0.3", 1},
          Episode{true, "10.0.0.4", 2}, Episode{true, "10.0.0.5", 2}}) {
        filling.Full = e.Full;
        recorder.OrderAccepted(Accepted(e.Customer));
        EXPECT_EQ(log.Lines.size(), e.Lines) << e.Customer;
    }
    ASSERT_EQ(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines[0], fault);
    EXPECT_EQ(log.Lines[1], fault);
    EXPECT_EQ(filling.Exchanges({}).size(), 1u);
}

} // namespace
} // namespace velkor::test
