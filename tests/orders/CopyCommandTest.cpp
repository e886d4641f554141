// velkor-orders copy: an SQLite book moved into PostgreSQL reads back line for line as it was,
// a copy that fails leaves the target as it was, and its usage errors.
#include "BookFixture.h"
#include "PgCluster.h"

#include "OrdersCommand.h"
#include "orders/SqliteOrderBook.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velkor::test {
namespace {

struct ToolRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs the command in process and captures stdout and stderr as strings beside the exit status.
ToolRun Orders(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    ToolRun run;
    run.Status = orders::RunOrdersCommand(args, "", out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

// An SQLite book with a credited exchange, an open one and a digest error.
std::string MakeSqliteBook(const BookFolder& folder) {
    // The three exchanges hold four steps: the credited one has its order and its verdict, and the
    // open one and the digest error have one each.
    const std::string path = folder.File("orders.sqlite");
    TSqliteOrderBook book(path, TBookAccess::Write);
    TNewExchange e;
    e.At = 1796916970000;
    e.Customer = "127.0.0.2";
    e.Lines = {{"Čaj, \"zelený\"", 10, 50}, {"A", 2, 300}};
    e.Goods = 350;
    e.Postage = 123;
    e.Packing = 85;
    e.Total = 558;
    e.Gateway = "127.0.0.1";
    e.Merchant = "127.0.0.10:2004";
    std::int64_t credited = book.Begin(e);
    TStep verdict;
    verdict.Exchange = credited;
    verdict.At = e.At + 5000;
    verdict.Kind = TStepKind::Credited;
    verdict.Detail = "558";
    verdict.Settles = TExchangeStatus::Credited;
    verdict.Credited = 558;
    book.Record(verdict);
    // e is reused with its lines and amounts, 10 s later and for another customer, and is left
    // open.
    e.At += 10000;
    e.Customer = "127.0.0.3";
    book.Begin(e);
    TNewExchange digest;
    // One second after the open exchange.
    digest.At = e.At + 1000;
    digest.Customer = "127.0.0.4";
    digest.Status = TExchangeStatus::DigestError;
    digest.Step = TStepKind::OrderDigestError;
    book.Begin(digest);
    return path;
}

TEST(CopyCommand, SqliteBookMovedIntoPostgresReadsBackAsItWas) {
    BookFolder folder;
    PgCluster cluster;
    const std::string file = MakeSqliteBook(folder);
    const std::string uri = cluster.Uri();
    ToolRun copy = Orders({"copy", "--from", file, "--to", uri});
    ASSERT_EQ(copy.Status, 0) << copy.Err;
    // The 3 exchanges and 4 steps are those made by MakeSqliteBook.
    EXPECT_EQ(copy.Out, "copied 3 exchanges (4 steps) from " + file + " to " + uri + "\n");
    // Each read command runs against the source file and the target URI. Equal output shows the
    // copy kept every field and step, including the ids used by show 1 and show 3.
    for (std::vector<std::string> command :
         {std::vector<std::string>{"export", "--csv"}, {"list"}, {"show", "1"}, {"show", "3"}}) {
        auto from = command, to = command;
        // --db is placed ahead of the command name.
        from.insert(from.begin(), {"--db", file});
        to.insert(to.begin(), {"--db", uri});
        ToolRun a = Orders(from), b = Orders(to);
        EXPECT_EQ(a.Status, 0) << a.Err;
        EXPECT_EQ(b.Status, 0) << b.Err;
        EXPECT_EQ(a.Out, b.Out) << command[0];
    }
    // The merchant must appear in the target's list, so the equal output above is not just two
    // empty merchant columns.
    EXPECT_NE(Orders({"--db", uri, "list"}).Out.find("127.0.0.10:2004"), std::string::npos);
}

TEST(CopyCommand, CopyThatFailsLeavesTheTargetAsItWas) {
    BookFolder folder;
    PgCluster cluster;
    const std::string file = MakeSqliteBook(folder);
    // A version table holding a higher version makes the copy refuse.
    cluster.Execute("CREATE TABLE velkor_book (version int); INSERT INTO velkor_book VALUES (9)");
    ToolRun copy = Orders({"copy", "--from", file, "--to", cluster.Uri()});
    EXPECT_EQ(copy.Status, orders::kExitFault);
    EXPECT_NE(copy.Err.find("schema version 9 is newer"), std::string::npos) << copy.Err;
    // No exchanges table exists in the target afterwards, and the source still holds its three
    // exchanges.
    EXPECT_EQ(cluster.Query("SELECT to_regclass('exchanges') IS NULL"), "t");
    EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM exchanges"), 3);

    // A server that is not there: the fault names the URI without its password.
    ToolRun away = Orders(
        {"copy", "--from", file, "--to", "postgresql://shop:s3cret@/velkor?host=" + folder.Path()});
    EXPECT_EQ(away.Status, orders::kExitFault);
    EXPECT_EQ(away.Err.find("s3cret"), std::string::npos) << away.Err;
    EXPECT_NE(away.Err.find("shop:***@"), std::string::npos) << away.Err;
}

TEST(CopyCommand, UsageErrorsAreRefusedWithStatus2) {
    // The cases lack a target, lack a source, use one path for both, give --from to another
    // command, or leave --from without a value.
    const std::vector<std::string> cases[] = {
        {"copy", "--from", "a.sqlite"},
        {"copy", "--to", "b.sqlite"},
        {"copy", "--from", "a.sqlite", "--to", "a.sqlite"},
        {"list", "--from", "a.sqlite"},
        {"copy", "--from"},
    };
    for (const auto& args : cases) {
        ToolRun run = Orders(args);
        // args.back() labels which case failed.
        EXPECT_EQ(run.Status, orders::kExitUsage) << args.back();
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("Try 'velkor-orders --help'"), std::string::npos) << run.Err;
    }
}

} // namespace
} // namespace velkor::test
