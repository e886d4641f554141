// The PostgreSQL book's own promises, on a real server: merchants that write at once and
// interrupt only their own exchanges, one merchant per name, steps kept through a server
// restart and written afterwards, a bounded memory, databases it must leave alone, and no
// password in any line it writes.
#include "BookFixture.h"
#include "PgCluster.h"

#include "orders/BookStore.h"
#include "orders/PgOrderBook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velkor::test {
namespace {

TNewExchange Order(std::int64_t at, const std::string& customer, const std::string& merchant) {
    TNewExchange e;
    e.At = at;
    e.Customer = customer;
    e.Lines = {{"A", 1, 350}};
    e.Goods = 350;
    e.Total = 558;
    e.Merchant = merchant;
    return e;
}

TStep Step(std::int64_t exchange, std::int64_t at, TStepKind kind,
           std::optional<TExchangeStatus> settles = {}) {
    TStep s;
    s.Exchange = exchange;
    s.At = at;
    s.Kind = kind;
    s.Settles = settles;
    return s;
}

class PgBook : public ::testing::Test {
protected:
    std::string Count(const std::string& sql) { return cluster.Query(sql); }
    PgCluster cluster;
};

TEST_F(PgBook, TwoMerchantsWriteAtOnceAndEachInterruptsOnlyItsOwn) {
    const std::string uri = cluster.Uri();
    { TPgOrderBook made(uri, TBookAccess::Write); } // the schema, before the race
    // Two processes, 40 exchanges each, every second one left open.
    auto merchant = [&](const std::string& name) {
        return RunInChild([&] {
            TPgOrderBook book(uri, TBookAccess::Write, name);
            for (int i = 0; i < 40; ++i) {
                std::int64_t id = book.Begin(Order(1000 + i, "10.0.0." + std::to_string(i), name));
                book.Record(Step(id, 2000 + i, TStepKind::GatewayKeyReceived));
                if (i % 2 == 0)
                    book.Record(Step(id, 3000 + i, TStepKind::Credited, TExchangeStatus::Credited));
            }
            return true;
        });
    };
    std::thread east([&] { EXPECT_EQ(merchant("east"), 0); });
    EXPECT_EQ(merchant("west"), 0);
    east.join();
    EXPECT_EQ(Count("SELECT count(*) FROM exchanges"), "80");
    EXPECT_EQ(Count("SELECT count(DISTINCT id) FROM exchanges"), "80");
    EXPECT_EQ(Count("SELECT count(*) FROM steps"), "200");
    EXPECT_EQ(Count("SELECT count(*) FROM exchanges WHERE status = 'open'"), "40");

    // East starts again: its 20 open exchanges end, west's stay open.
    TPgOrderBook west(uri, TBookAccess::Write, "west");
    TPgOrderBook east2(uri, TBookAccess::Write, "east");
    EXPECT_EQ(east2.InterruptOpen(9000), 20);
    EXPECT_EQ(Count("SELECT count(*) FROM exchanges WHERE status = 'open' AND merchant = 'west'"),
              "20");
    EXPECT_EQ(Count("SELECT count(*) FROM exchanges WHERE status = 'interrupted' AND merchant ="
                    " 'east' AND finished = 9000"),
              "20");
}

TEST_F(PgBook, SecondMerchantOfTheSameNameIsRefusedUntilTheFirstHasGone) {
    auto first = std::make_unique<TPgOrderBook>(cluster.Uri(), TBookAccess::Write, "east");
    std::int64_t id = first->Begin(Order(1000, "a", "east"));
    try {
        TPgOrderBook second(cluster.Uri(), TBookAccess::Write, "east");
        ADD_FAILURE() << "opened";
    } catch (const EOrderBook& e) {
        EXPECT_EQ(e.Fault(), TBookFault::InUse);
        EXPECT_EQ(e.CzechReason(), "knihu už používá jiný běžící obchodník jménem east");
    }
    EXPECT_EQ(first->Detail(id)->Exchange.Status, TExchangeStatus::Open);
    TPgOrderBook other(cluster.Uri(), TBookAccess::Write, "west");
    first.reset();
    TPgOrderBook again(cluster.Uri(), TBookAccess::Write, "east");
    EXPECT_EQ(again.InterruptOpen(2000), 1);
}

// Ticks as the merchant's timer does until the book has written what it kept (at most 20 s).
bool TickUntilWritten(TPgOrderBook& book) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        book.Tick();
        if (book.Connected() && book.Pending() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(PgBook, StepsDuringAServerRestartAreKeptAndWrittenInOrder) {
    std::vector<std::string> notices;
    TPgOrderBook book(cluster.Uri(), TBookAccess::Write, "east",
                      [&](const std::string& line) { notices.push_back(line); });
    std::int64_t first = book.Begin(Order(1000, "a", "east"));
    book.Record(Step(first, 1100, TStepKind::GatewayKeyReceived));

    cluster.Stop();
    // Nothing waits on the server that is away: each call returns at once.
    book.Record(Step(first, 1200, TStepKind::SymmetricKeySent));
    std::int64_t second = book.Begin(Order(2000, "b", "east"));
    EXPECT_LT(second, 0) << "a provisional id until the server is back";
    book.Record(Step(second, 2100, TStepKind::GatewayKeyReceived));
    book.Record(Step(first, 1300, TStepKind::Credited, TExchangeStatus::Credited));
    for (int i = 0; i < 5; ++i) book.Tick(); // the server is still away
    EXPECT_EQ(book.Pending(), 4u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("*** Chyba: spojení s knihou objednávek ", 0), 0u) << notices[0];

    cluster.Start();
    ASSERT_TRUE(TickUntilWritten(book));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], "*** Spojení s knihou objednávek " + cluster.Uri() +
                              " je zpět; kroků zapsaných z paměti: 4");

    // A step under the provisional id, recorded after the server came back, finds its exchange.
    book.Record(Step(second, 2200, TStepKind::CustomerClosed15));
    auto a = book.Detail(first);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Exchange.Status, TExchangeStatus::Credited);
    ASSERT_EQ(a->Steps.size(), 4u);
    EXPECT_EQ(a->Steps[2].Kind, TStepKind::SymmetricKeySent);
    auto list = book.Exchanges();
    ASSERT_EQ(list.size(), 2u);
    auto b = book.Detail(list[0].Id);
    EXPECT_EQ(b->Exchange.Customer, "b");
    ASSERT_EQ(b->Steps.size(), 3u);
    EXPECT_EQ(b->Steps[2].Kind, TStepKind::CustomerClosed15);
}

TEST_F(PgBook, ServerThatGoesWhileIdleIsNoticedAndWonBackByTheTimer) {
    std::vector<std::string> notices;
    TPgOrderBook book(cluster.Uri(), TBookAccess::Write, "east",
                      [&](const std::string& line) { notices.push_back(line); });
    cluster.Stop();
    cluster.Start();
    ASSERT_TRUE(TickUntilWritten(book));
    EXPECT_EQ(notices.size(), 2u);
    std::int64_t id = book.Begin(Order(1000, "a", "east"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(PgBook, MemoryForAnAbsentServerIsBounded) {
    TPgOrderBook book(cluster.Uri(), TBookAccess::Write, "east");
    std::int64_t id = book.Begin(Order(1000, "a", "east"));
    cluster.Stop();
    for (std::size_t i = 0; i < TPgOrderBook::kMaxPending; ++i)
        book.Record(Step(id, 2000, TStepKind::CustomerClosed15));
    try {
        book.Record(Step(id, 3000, TStepKind::CustomerClosed15));
        ADD_FAILURE() << "kept";
    } catch (const EOrderBook& e) {
        EXPECT_EQ(e.Fault(), TBookFault::Server);
        EXPECT_NE(e.CzechReason().find("v paměti už čeká 10000 kroků"), std::string::npos);
    }
    cluster.Start();
    ASSERT_TRUE(TickUntilWritten(book));
    EXPECT_EQ(cluster.Query("SELECT count(*) FROM steps"),
              std::to_string(TPgOrderBook::kMaxPending + 1));
}

struct Refused {
    const char* Name;
    const char* Sql;
    TBookFault Fault;
    const char* Czech;
};

class PgRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(PgRefused, DatabasesOfOthersAndNewerBooksAreLeftAlone) {
    PgCluster cluster;
    cluster.Execute(GetParam().Sql);
    const std::string before =
        cluster.Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables"
                      " WHERE schemaname = 'public'");
    for (TBookAccess access : {TBookAccess::Write, TBookAccess::Read}) {
        try {
            TPgOrderBook book(cluster.Uri(), access, "east");
            ADD_FAILURE() << "opened";
        } catch (const EOrderBook& e) {
            EXPECT_EQ(e.Fault(),
                      access == TBookAccess::Read && GetParam().Fault == TBookFault::Foreign
                          ? TBookFault::Missing
                          : GetParam().Fault)
                << e.what();
            if (access == TBookAccess::Write) {
                EXPECT_NE(e.CzechReason().find(GetParam().Czech), std::string::npos)
                    << e.CzechReason();
            }
        }
    }
    EXPECT_EQ(cluster.Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables"
                            " WHERE schemaname = 'public'"),
              before);
}

INSTANTIATE_TEST_SUITE_P(
    PgBook, PgRefused,
    ::testing::Values(Refused{"AnotherProgramsExchanges",
                              "CREATE TABLE exchanges (id int); INSERT INTO exchanges VALUES (1)",
                              TBookFault::Foreign, "tabulku exchanges jiného programu"},
                      Refused{"NewerSchema",
                              "CREATE TABLE velkor_book (version int); INSERT INTO velkor_book"
                              " VALUES (7)",
                              TBookFault::NewerSchema, "schéma verze 7 je novější než verze 2"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(PgBookLocation, PasswordsAreMaskedWhereverTheURIHoldsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://shop:s3cret@db.example:5432/velkor",
         "postgresql://shop:***@db.example:5432/velkor"},
        {"postgres://shop:p@ss@db/velkor", "postgres://shop:***@db/velkor"},
        {"postgresql://shop@db/velkor?password=s3cret&sslmode=require",
         "postgresql://shop@db/velkor?password=***&sslmode=require"},
        {"postgresql:///velkor?host=/run/postgresql", "postgresql:///velkor?host=/run/postgresql"},
        {"/var/lib/velkor/orders.sqlite", "/var/lib/velkor/orders.sqlite"},
    };
    for (const auto& [uri, shown] : cases) EXPECT_EQ(MaskPassword(uri), shown);
    EXPECT_TRUE(IsServerBook("postgresql://x"));
    EXPECT_TRUE(IsServerBook("postgres://x"));
    EXPECT_FALSE(IsServerBook("/tmp/postgresql://x"));
}

TEST(PgBookLocation, ServerThatCannotBeReachedIsAFaultWithoutThePassword) {
    BookFolder folder;
    const std::string uri = "postgresql://shop:s3cret@/velkor?host=" + folder.Path();
    try {
        TPgOrderBook book(uri, TBookAccess::Write, "east");
        ADD_FAILURE() << "opened";
    } catch (const EOrderBook& e) {
        EXPECT_EQ(e.Fault(), TBookFault::Server);
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        EXPECT_EQ(e.CzechReason().find("s3cret"), std::string::npos);
        EXPECT_NE(e.Path().find("shop:***@"), std::string::npos);
    }
}

} // namespace
} // namespace velkor::test
