// What every store of the order book promises, run against the SQLite file and a real
// PostgreSQL server alike: whole exchanges read back (with the key exchange ahead of the
// order), lists, the merchant's own open exchanges interrupted at its start, readers that see
// each step at once and never write, and a copy that loses nothing.
#include "BookFixture.h"
#include "PgCluster.h"

#include "orders/BookStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace velkor::test {
namespace {

// Builds an open order whose amounts add up: goods 350 plus postage 123 plus packing 85 gives the
// total 558. The second line's name carries a non-ASCII letter, a comma and quotes, so every store
// must keep such text intact. The merchant defaults to the one Open passes, so these exchanges
// belong to the book's own merchant.
TNewExchange Order(std::int64_t at, const std::string& customer,
                   const std::string& merchant = "127.0.0.10:2004") {
    TNewExchange e;
    e.At = at;
    e.Customer = customer;
    e.Lines = {{"A", 2, 300}, {"Čaj, \"zelený\"", 10, 50}};
    e.Goods = 350;
    e.Postage = 123;
    e.Packing = 85;
    e.Total = 558;
    e.Gateway = "127.0.0.1";
    e.Merchant = merchant;
    return e;
}

// Builds a step for Record. Settles and credited stay empty unless given, and in these tests a
// step moves the exchange's status only when settles is set.
TStep Step(std::int64_t exchange, std::int64_t at, TStepKind kind, std::string detail = {},
           std::optional<TExchangeStatus> settles = {}, std::optional<std::int64_t> credited = {}) {
    TStep s;
    s.Exchange = exchange;
    s.At = at;
    s.Kind = kind;
    s.Detail = std::move(detail);
    s.Settles = settles;
    s.Credited = credited;
    return s;
}

// One cluster for the test process (every case runs in a process of its own under CTest), a
// fresh database for each case.
PgCluster& Cluster() {
    static PgCluster cluster;
    return cluster;
}

enum class Store { Sqlite, Postgres };

class BookStores : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        // The counter outlives a single case, so each Postgres case in a process gets a database
        // name not used before in it. SQLite cases instead get a file in their own fresh folder.
        static int databases = 0;
        if (GetParam() == Store::Sqlite)
            location = folder.File("orders.sqlite");
        else
            location = Cluster().NewDatabase("book" + std::to_string(++databases));
    }

    // Every book a case opens shares the location chosen in SetUp. A second Open, a reader, or a
    // reopen after a scope ends therefore sees the same data.
    std::unique_ptr<IOrderBook> Open(TBookAccess access,
                                     const std::string& merchant = "127.0.0.10:2004") {
        return OpenOrderBook(location, access, merchant);
    }

    BookFolder folder;
    std::string location;
};

TEST_P(BookStores, WholeExchangeReadsBackWithItsLinesStepsAndMerchant) {
    auto book = Open(TBookAccess::Write);
    // Begin records the order's own step itself, which is why four steps read back after only
    // three calls to Record.
    std::int64_t id = book->Begin(Order(1000, "127.0.0.2"));
    book->Record(Step(id, 2000, TStepKind::GatewayKeyReceived));
    book->Record(Step(id, 3000, TStepKind::Credited, "558", TExchangeStatus::Credited, 558));
    // A second verdict is kept as a step but settles nothing.
    book->Record(Step(id, 4000, TStepKind::Refused, "*** x", TExchangeStatus::Refused));

    auto detail = book->Detail(id);
    ASSERT_TRUE(detail);
    // Status, credited amount and finish time come from the first verdict at 3000; the refusal at
    // 4000 is kept only as a fourth step and changes none of them.
    EXPECT_EQ(detail->Exchange.Status, TExchangeStatus::Credited);
    EXPECT_EQ(detail->Exchange.Credited, 558);
    EXPECT_EQ(detail->Exchange.Finished, 3000);
    EXPECT_EQ(detail->Exchange.LineCount, 2);
    EXPECT_EQ(detail->Exchange.Total, 558);
    EXPECT_EQ(detail->Exchange.Postage, 123);
    EXPECT_EQ(detail->Exchange.Merchant, "127.0.0.10:2004");
    ASSERT_EQ(detail->Lines.size(), 2u);
    EXPECT_EQ(detail->Lines[1].Name, "Čaj, \"zelený\"");
    EXPECT_EQ(detail->Lines[1].Count, 10);
    ASSERT_EQ(detail->Steps.size(), 4u);
    EXPECT_EQ(detail->Steps[0].Kind, TStepKind::OrderReceived);
    EXPECT_EQ(detail->Steps[2].At, 3000);
    EXPECT_EQ(detail->Steps[3].Detail, "*** x");
    // Only one exchange exists, so the next id finds nothing and Detail returns an empty result.
    EXPECT_FALSE(book->Detail(id + 1));

    // A digest error starts and ends an exchange without lines or amounts.
    TNewExchange bad;
    bad.At = 5000;
    bad.Customer = "127.0.0.3";
    bad.Status = TExchangeStatus::DigestError;
    bad.Step = TStepKind::OrderDigestError;
    // With Status and Step set, Begin finishes the exchange at its start time, 5000, and records
    // the given step in place of the order's.
    auto badDetail = book->Detail(book->Begin(bad));
    EXPECT_EQ(badDetail->Exchange.Finished, 5000);
    // Total was never set on bad, and it reads back empty rather than as zero.
    EXPECT_FALSE(badDetail->Exchange.Total);
    EXPECT_EQ(badDetail->Steps.at(0).Kind, TStepKind::OrderDigestError);
}

// The customer's key exchange, kept until its order, is written with the exchange in the same
// transaction and read back ahead of the order's step, in its own order; a copy carries it.
TEST_P(BookStores, KeyExchangeIsWrittenAheadOfTheOrderAndCopied) {
    auto book = Open(TBookAccess::Write);
    TNewExchange e = Order(5000, "127.0.0.2");
    // The three key steps are handed to Begin with the order rather than recorded afterwards, and
    // their times fall before the order's 5000.
    e.Before = {{1000, TStepKind::CustomerKeyReceived, {}},
                {2000, TStepKind::MerchantKeySent, {}},
                {3000, TStepKind::CustomerSymmetricKeyReceived, {}}};
    const std::int64_t id = book->Begin(e);
    book->Record(Step(id, 6000, TStepKind::GatewayKeyReceived));
    // An exchange without a key exchange of its own between them.
    book->Begin(Order(7000, "127.0.0.3"));

    // The three key steps at 1000, 2000 and 3000 come ahead of the order at 5000, then the step
    // recorded after Begin.
    const std::vector<std::pair<std::int64_t, TStepKind>> want = {
        {1000, TStepKind::CustomerKeyReceived},
        {2000, TStepKind::MerchantKeySent},
        {3000, TStepKind::CustomerSymmetricKeyReceived},
        {5000, TStepKind::OrderReceived},
        {6000, TStepKind::GatewayKeyReceived}};
    auto steps = [](const TExchangeDetail& d) {
        std::vector<std::pair<std::int64_t, TStepKind>> got;
        for (const TRecordedStep& s : d.Steps) got.emplace_back(s.At, s.Kind);
        return got;
    };
    auto detail = book->Detail(id);
    ASSERT_TRUE(detail);
    EXPECT_EQ(steps(*detail), want);
    // The exchange starts with its order, not with the key exchange before it.
    EXPECT_EQ(detail->Exchange.Started, 5000);
    // The range includes its start and excludes its end, as the list test shows with 3000. 5000
    // lies inside 4000 to 5001 and the other exchange at 7000 does not, so exactly one result
    // proves the start is the order's time, not 1000.
    EXPECT_EQ(book->Exchanges({4000, 5001}).size(), 1u);
    // The later exchange has only its own order step, so the key exchange of the first one is not
    // attached to it.
    EXPECT_EQ(book->Detail(id + 1)->Steps.size(), 1u);

    BookFolder otherFolder;
    std::string other = GetParam() == Store::Sqlite ? otherFolder.File("copy.sqlite")
                                                    : Cluster().NewDatabase("keycopy");
    // Importing into a second book shows that a detail read back carries its key steps, in the
    // same order, into the copy.
    auto target = OpenOrderBook(other, TBookAccess::Write);
    std::vector<std::int64_t> ids = target->Import({*detail});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(steps(*target->Detail(ids[0])), want);
}

TEST_P(BookStores, ListIsNewestFirstAndFiltersByStartTime) {
    auto book = Open(TBookAccess::Write);
    for (int i = 1; i <= 3; ++i) book->Begin(Order(i * 1000, "10.0.0." + std::to_string(i)));
    auto all = book->Exchanges();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Customer, "10.0.0.3");
    EXPECT_EQ(all[2].Customer, "10.0.0.1");
    // 2000 is included and 3000 excluded, so only the middle exchange is returned.
    auto middle = book->Exchanges({2000, 3000});
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0].Customer, "10.0.0.2");
}

TEST_P(BookStores, OpenExchangesOfTheMerchantsEarlierRunBecomeInterrupted) {
    std::int64_t open = 0, credited = 0;
    {
        // This book is closed when the block ends, so the Open below acts as the merchant's next
        // run over the same store.
        auto book = Open(TBookAccess::Write);
        credited = book->Begin(Order(1000, "a"));
        book->Record(Step(credited, 1500, TStepKind::Credited, "558", TExchangeStatus::Credited));
        open = book->Begin(Order(2000, "b"));
    }
    auto book = Open(TBookAccess::Write);
    // Only b is still open, since a was settled at 1500. One exchange is interrupted, finished at
    // 5000 and given a closing Interrupted step.
    EXPECT_EQ(book->InterruptOpen(5000), 1);
    EXPECT_EQ(book->Detail(open)->Exchange.Status, TExchangeStatus::Interrupted);
    EXPECT_EQ(book->Detail(open)->Exchange.Finished, 5000);
    EXPECT_EQ(book->Detail(open)->Steps.back().Kind, TStepKind::Interrupted);
    EXPECT_EQ(book->Detail(credited)->Exchange.Status, TExchangeStatus::Credited);
    // Once interrupted, the exchange counts as open no more, so a second call finds none.
    EXPECT_EQ(book->InterruptOpen(6000), 0);
}

TEST_P(BookStores, ReaderSeesEachStepAtOnceAndCannotWrite) {
    auto writer = Open(TBookAccess::Write);
    std::int64_t id = writer->Begin(Order(1000, "a"));
    // The reader opens after the writer has begun an exchange, so the book already exists.
    auto reader = Open(TBookAccess::Read, "");
    EXPECT_EQ(reader->Detail(id)->Steps.size(), 1u);
    writer->Record(Step(id, 2000, TStepKind::GatewayKeyReceived));
    // The writer's new step shows through the reader without reopening it.
    EXPECT_EQ(reader->Detail(id)->Steps.size(), 2u);
    EXPECT_EQ(reader->Exchanges().size(), 1u);

    // Each write through a reader throws EOrderBook, and the checks that follow show nothing was
    // added.
    EXPECT_THROW(reader->Begin(Order(3000, "b")), EOrderBook);
    EXPECT_THROW(reader->Record(Step(id, 3000, TStepKind::CustomerClosed15)), EOrderBook);
    EXPECT_EQ(reader->Exchanges().size(), 1u);
    EXPECT_EQ(reader->Detail(id)->Steps.size(), 2u);
}

TEST_P(BookStores, ImportKeepsEveryFieldLineAndStep) {
    std::vector<TExchangeDetail> source;
    {
        auto book = Open(TBookAccess::Write);
        // Two merchants, east and west, so the copy must keep each exchange's own merchant.
        std::int64_t a = book->Begin(Order(1000, "10.0.0.1", "east"));
        book->Record(Step(a, 1100, TStepKind::Credited, "558", TExchangeStatus::Credited, 558));
        std::int64_t b = book->Begin(Order(2000, "10.0.0.2", "west"));
        // A step detail with a comma, quotes and a line break checks that step text survives the
        // copy.
        book->Record(Step(b, 2100, TStepKind::CustomerClosed15, "a, \"quoted\"\ntext"));
        for (std::int64_t id : {a, b}) source.push_back(*book->Detail(id));
    }
    // Into a second book of the same store, which already has an exchange of its own.
    BookFolder otherFolder;
    std::string other = GetParam() == Store::Sqlite ? otherFolder.File("copy.sqlite")
                                                    : Cluster().NewDatabase("copy");
    auto target = OpenOrderBook(other, TBookAccess::Write);
    // The target's own exchange takes the first id, so the imported ids differ from the source
    // ones.
    target->Begin(Order(500, "10.0.0.9", "north"));
    std::vector<std::int64_t> ids = target->Import(source);
    ASSERT_EQ(ids.size(), 2u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto copy = target->Detail(ids[i]);
        ASSERT_TRUE(copy);
        // Ids are assigned by the target, so the expected exchange takes the new id and every
        // other field must match the source.
        TExchange want = source[i].Exchange;
        want.Id = ids[i];
        const TExchange& got = copy->Exchange;
        EXPECT_EQ(std::tie(got.Id, got.Started, got.Customer, got.LineCount, got.Goods, got.Postage,
                           got.Packing, got.Total, got.Gateway, got.Status, got.Credited,
                           got.Finished, got.Merchant),
                  std::tie(want.Id, want.Started, want.Customer, want.LineCount, want.Goods,
                           want.Postage, want.Packing, want.Total, want.Gateway, want.Status,
                           want.Credited, want.Finished, want.Merchant));
        ASSERT_EQ(copy->Lines.size(), source[i].Lines.size());
        EXPECT_EQ(copy->Lines[1].Name, source[i].Lines[1].Name);
        ASSERT_EQ(copy->Steps.size(), source[i].Steps.size());
        for (std::size_t s = 0; s < copy->Steps.size(); ++s) {
            EXPECT_EQ(copy->Steps[s].At, source[i].Steps[s].At);
            EXPECT_EQ(copy->Steps[s].Kind, source[i].Steps[s].Kind);
            EXPECT_EQ(copy->Steps[s].Detail, source[i].Steps[s].Detail);
        }
    }
    // One exchange of the target's own plus the two imported.
    EXPECT_EQ(target->Exchanges().size(), 3u);
}

TEST_P(BookStores, MissingBookIsNotMadeByAReader) {
    try {
        // A reader must not create a book where none exists; reaching the next line means Open
        // returned instead of throwing.
        Open(TBookAccess::Read, "");
        ADD_FAILURE() << "opened";
    } catch (const EOrderBook& e) {
        EXPECT_EQ(e.Fault(), TBookFault::Missing) << e.what();
    }
    // Beyond the fault itself, nothing may have been created: no SQLite file, or no table in the
    // public schema.
    if (GetParam() == Store::Sqlite)
        EXPECT_FALSE(std::filesystem::exists(location));
    else
        EXPECT_EQ(Cluster().Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'",
                                  location.substr(location.find("///") + 3,
                                                  location.find('?') - location.find("///") - 3)),
                  "0");
}

// The name generator gives the two instantiations the readable suffixes Sqlite and Postgres.
INSTANTIATE_TEST_SUITE_P(Book, BookStores, ::testing::Values(Store::Sqlite, Store::Postgres),
                         [](const auto& p) {
                             return p.param == Store::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
} // namespace velkor::test
