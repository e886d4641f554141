// Several merchants, one order book on a real PostgreSQL server: two merchants on their own
// addresses serve ten customers through one gateway; a merchant killed with SIGKILL and started
// again interrupts only its own exchange; and a server stopped and started in the middle of an
// exchange loses none of its steps.
#include "ChildProcess.h"
#include "PgCluster.h"
#include "TempDir.h"

#include "orders/PgOrderBook.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

// Paths of the programs under test, taken from preprocessor macros; the orders tool is the
// command-line reader of the book.
const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kCustomerBin = VELKOR_CUSTOMER_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;
const char* const kOrdersBin = VELKOR_ORDERS_BIN;

// Each test gets its own PostgreSQL cluster and temporary directory, and the fixture owns every
// process it starts until TearDown, so their transcripts can still be printed there.
class SharedBook : public ::testing::Test {
protected:
    // Fails before any process starts when a fixed port is taken; the cluster's URI is then handed
    // to every merchant and every reading of the book.
    void SetUp() override {
        std::string taken = FixedPortsTaken();
        if (!taken.empty()) GTEST_FAIL() << taken;
        uri = cluster.Uri();
    }

    // Transcripts are printed on failure or when VELKOR_E2E_SHOW is set; clearing the list then
    // destroys every ChildProcess the test started.
    void TearDown() override {
        if (HasFailure() || std::getenv("VELKOR_E2E_SHOW"))
            for (const auto& p : FProcesses) std::cout << p->Transcript();
        FProcesses.clear();
    }

    // The returned reference stays valid as the vector grows, because only the unique_ptrs move,
    // not the processes they point to.
    ChildProcess& Start(const std::string& name, std::vector<std::string> argv) {
        FProcesses.push_back(std::make_unique<ChildProcess>(
            name, std::move(argv),
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
        return *FProcesses.back();
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a function returning
    // void; callers check HasFailure afterwards.
    ChildProcess& StartMerchant(const std::string& address) {
        ChildProcess& merchant =
            Start("merchant " + address,
                  {"/usr/bin/env", "VELKOR_ORDERS_DB=" + uri, kMerchantBin, "--bind", address});
        EXPECT_TRUE(merchant.WaitForLine(
            [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; },
            15s))
            << "the merchant wrote no start-up banner";
        return merchant;
    }

    // The gateway writes its public key into the temporary directory, and every customer is given
    // that file.
    void StartGateway() {
        ChildProcess& gateway =
            Start("gateway", {kGatewayBin, "--write-public", dir.File("gateway.pub")});
        EXPECT_TRUE(gateway.WaitForLine(
            [](const std::string& l) {
                return l.find("gateway listening on UDP port 2003") != std::string::npos;
            },
            15s));
    }

    // A customer on its own address, ordering from the merchant at `merchant`.
    void StartCustomer(int n, const std::string& merchant) {
        Start("customer " + std::to_string(n),
              {kCustomerBin, "--gateway-key", dir.File("gateway.pub"), "--bind",
               "127.0.0." + std::to_string(20 + n), "--merchant", merchant, "--timeout", "60"});
    }

    // The book's exchanges once `ready` holds for them (at most `timeout`), or the last reading.
    template <class Ready>
    std::vector<TExchange> WaitForBook(Ready&& ready, std::chrono::milliseconds timeout) {
        auto until = std::chrono::steady_clock::now() + timeout;
        std::vector<TExchange> exchanges;
        // A do-while reads the book at least once even when the timeout has already passed.
        do {
            try {
                // A new read-only connection each round; a failed connection or read throws
                // EOrderBook, which is swallowed, and the loop tries again after 200 ms.
                TPgOrderBook book(uri, TBookAccess::Read);
                exchanges = book.Exchanges();
                if (ready(exchanges)) break;
            } catch (const EOrderBook&) {}
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < until);
        // On a timeout this is the last successful reading, or empty if none succeeded, so the
        // caller's assertions show what was seen.
        return exchanges;
    }

    // Runs the orders tool and returns its output lines; a non-zero exit, or none within 10 s,
    // fails with the tool's error output.
    std::vector<std::string> Orders(std::vector<std::string> args) {
        args.insert(args.begin(), kOrdersBin);
        ChildProcess tool("velkor-orders", args);
        EXPECT_EQ(tool.WaitExit(10s), 0) << tool.ErrorOutput();
        return tool.Lines();
    }

    PgCluster cluster;
    TempDir dir;
    std::string uri;

private:
    std::vector<std::unique_ptr<ChildProcess>> FProcesses;
};

int Count(const std::vector<TExchange>& all, const std::string& merchant, TExchangeStatus status) {
    int n = 0;
    // The bool adds as 0 or 1.
    for (const TExchange& e : all) n += e.Merchant == merchant && e.Status == status;
    return n;
}

// Merchant addresses as the book stores them, with port 2004; lines of the list output end with
// them.
const std::string kEast = "127.0.0.10:2004";
const std::string kWest = "127.0.0.11:2004";

TEST_F(SharedBook, TwoMerchantsServeTenCustomersIntoOneBookAndAKillTouchesOnlyItsOwn) {
    StartGateway();
    ChildProcess* east = &StartMerchant("127.0.0.10");
    StartMerchant("127.0.0.11");
    ASSERT_FALSE(HasFailure());
    // Even-numbered customers go to east and odd ones to west, five each.
    for (int n = 0; n < 10; ++n) StartCustomer(n, n % 2 == 0 ? "127.0.0.10" : "127.0.0.11");
    auto all = WaitForBook(
        [](const auto& l) {
            return Count(l, kEast, TExchangeStatus::Credited) == 5 &&
                   Count(l, kWest, TExchangeStatus::Credited) == 5;
        },
        100s);
    // Ten exchanges in all, so no customer opened a second one.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(Count(all, kEast, TExchangeStatus::Credited), 5);
    EXPECT_EQ(Count(all, kWest, TExchangeStatus::Credited), 5);
    for (const TExchange& e : all) EXPECT_EQ(e.Credited, 558) << e.Customer;

    std::vector<std::string> list = Orders({"--db", uri, "list"});
    // One header line plus one line per exchange.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_NE(list[0].find("merchant"), std::string::npos);
    int eastLines = 0, westLines = 0;
    // A line counts for a merchant when it says credited and ends with that merchant's address and
    // port.
    for (std::size_t i = 1; i < list.size(); ++i) {
        eastLines += list[i].find("credited") != std::string::npos &&
                     list[i].size() >= kEast.size() &&
                     list[i].compare(list[i].size() - kEast.size(), kEast.size(), kEast) == 0;
        westLines += list[i].find("credited") != std::string::npos &&
                     list[i].size() >= kWest.size() &&
                     list[i].compare(list[i].size() - kWest.size(), kWest.size(), kWest) == 0;
    }
    EXPECT_EQ(eastLines, 5);
    EXPECT_EQ(westLines, 5);

    // One more order each; east is killed while both are open, and started again.
    StartCustomer(10, "127.0.0.10");
    StartCustomer(11, "127.0.0.11");
    // Twelve rows means both new exchanges are open in the book before east is killed.
    all = WaitForBook([](const auto& l) { return l.size() == 12; }, 30s);
    ASSERT_EQ(all.size(), 12u);
    ASSERT_EQ(::kill(east->Pid(), SIGKILL), 0);
    // The test expects 128 plus the signal number, the usual status of a process ended by a
    // signal.
    EXPECT_EQ(east->WaitExit(5s), 128 + SIGKILL);
    // The restarted east takes the same address; the wait below expects east's open exchange
    // marked Interrupted and west's credited, so the kill touched only east's own exchange.
    east = &StartMerchant("127.0.0.10");
    all = WaitForBook(
        [](const auto& l) {
            return Count(l, kEast, TExchangeStatus::Interrupted) == 1 &&
                   Count(l, kWest, TExchangeStatus::Credited) == 6;
        },
        60s);
    EXPECT_EQ(Count(all, kEast, TExchangeStatus::Interrupted), 1);
    EXPECT_EQ(Count(all, kEast, TExchangeStatus::Credited), 5);
    EXPECT_EQ(Count(all, kWest, TExchangeStatus::Credited), 6);
    EXPECT_EQ(Count(all, kWest, TExchangeStatus::Interrupted), 0);

    // When VELKOR_E2E_CSV names a file, the tool's CSV export is written to it line by line.
    if (const char* csv = std::getenv("VELKOR_E2E_CSV")) {
        std::ofstream out(csv, std::ios::binary);
        for (const std::string& line : Orders({"--db", uri, "export", "--csv"}))
            out << line << "\n";
    }
}

TEST_F(SharedBook, ServerStoppedAndStartedMidExchangeLosesNoStep) {
    StartGateway();
    ChildProcess& merchant = StartMerchant("127.0.0.10");
    ASSERT_FALSE(HasFailure());
    StartCustomer(0, "127.0.0.10");
    // One row means the exchange has begun and been written before the server is stopped.
    auto open = WaitForBook([](const auto& l) { return l.size() == 1; }, 20s);
    ASSERT_EQ(open.size(), 1u);
    // The merchant must report the lost book connection within 10 s of the stop.
    cluster.Stop();
    ASSERT_TRUE(merchant.WaitForLine(
        [](const std::string& l) {
            return l.rfind("*** Chyba: spojení s knihou objednávek ", 0) == 0;
        },
        10s));
    // The gateway phase goes on meanwhile; its steps wait in the merchant's memory.
    std::this_thread::sleep_for(3s);
    cluster.Start();
    const std::string back = " je zpět; kroků zapsaných z paměti: ";
    // WaitForLine gives the index of the matching line, or nothing on a timeout, and the index is
    // used to read the line's text.
    auto line = merchant.WaitForLine(
        [&](const std::string& l) {
            return l.rfind("*** Spojení s knihou objednávek ", 0) == 0 &&
                   l.find(back) != std::string::npos;
        },
        15s);
    ASSERT_TRUE(line);
    const std::string& text = merchant.Lines()[*line];
    // The number after `back` is how many steps were written from memory; a positive count shows
    // at least one step came while the server was away.
    EXPECT_GT(std::stoi(text.substr(text.find(back) + back.size())), 0)
        << "no step came while the server was away: " << text;
    auto all = WaitForBook(
        [](const auto& l) { return l.size() == 1 && l[0].Status == TExchangeStatus::Credited; },
        40s);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Status, TExchangeStatus::Credited);
    TPgOrderBook book(uri, TBookAccess::Read);
    auto detail = book.Detail(all[0].Id);
    ASSERT_TRUE(detail);
    std::vector<TStepKind> kinds;
    for (const auto& s : detail->Steps) kinds.push_back(s.Kind);
    // All nine steps in the protocol's order, none lost or repeated by the outage.
    EXPECT_EQ(kinds, (std::vector<TStepKind>{
                         TStepKind::CustomerKeyReceived, TStepKind::MerchantKeySent,
                         TStepKind::CustomerSymmetricKeyReceived, TStepKind::OrderReceived,
                         TStepKind::GatewayKeyReceived, TStepKind::SymmetricKeySent,
                         TStepKind::PaymentSent, TStepKind::TotalSent, TStepKind::Credited}));
    // The times never decrease, so the steps written from memory did not land out of order.
    for (std::size_t i = 1; i < detail->Steps.size(); ++i)
        EXPECT_LE(detail->Steps[i - 1].At, detail->Steps[i].At);
}

} // namespace
} // namespace velkor::test
