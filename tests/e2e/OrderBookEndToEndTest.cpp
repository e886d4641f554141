// The order book with the real programs: the merchant recording whole exchanges and their
// failures while velkor-orders reads, a merchant killed with SIGKILL after an order and
// started again, books the merchant must leave alone while it serves the exchange as before,
// and velkor-orders run as people run it.
#include "BookCheck.h"
#include "ChildProcess.h"
#include "SvgDiagram.h"
#include "TempDir.h"

#include "common/KeyFile.h"
#include "rsa/KeyGen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kCustomerBin = VELKOR_CUSTOMER_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;
const char* const kOrdersBin = VELKOR_ORDERS_BIN;

// Header row of the CSV export. Each exported row still ends in \r after the output is split into
// lines, because the rows end in CRLF; that is why the comparisons add "\r".
const std::string kHeader =
    "id,started,customer,lines,goods,postage,packing,total,gateway,status,credited,finished,"
    "merchant";
// Timestamp regex: date and time to the second with a ±hh:mm offset, as in the started and
// finished columns and in the steps that show prints.
const std::string kIso = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)";
// The merchant's line for a credited payment, which ends a whole exchange. The amount 558 is the
// CSV's goods, postage and packing added up: 350 + 123 + 85.
const std::string kCredit = "   Na účet obchodníka byla připsána částka 558 Kč";

// One velkor-orders run: its exit status (-1 when it did not exit in time), its standard output as
// lines, and its standard error.
struct ToolRun {
    int Status = -1;
    std::vector<std::string> Out;
    std::string Err;
};

class BookEndToEnd : public ::testing::Test {
protected:
    // The merchant and gateway use fixed UDP ports, so the test fails at once if another process
    // holds them. The book lies in a velkor subfolder that does not exist yet, which leaves its
    // creation to the merchant; the first test checks that folder's mode.
    void SetUp() override {
        std::string taken = FixedPortsTaken();
        if (!taken.empty()) GTEST_FAIL() << taken;
        book = dir.File("velkor/orders.sqlite");
    }

    // FProcesses is cleared before the permissions are put back. Passing ignored picks the
    // error_code overload, so a test that never made the velkor folder does not throw here.
    void TearDown() override {
        if (HasFailure() || std::getenv("VELKOR_E2E_SHOW"))
            for (const auto& p : FProcesses) std::cout << p->Transcript();
        FProcesses.clear();
        // A folder a test made read-only still goes with the test.
        std::filesystem::permissions(dir.File("velkor"), std::filesystem::perms::owner_all,
                                     ignored);
    }

    // The reference stays valid after later starts, because the vector owns each child through a
    // unique_ptr and growing it moves only the pointers.
    ChildProcess& Start(const std::string& name, std::vector<std::string> argv) {
        FProcesses.push_back(std::make_unique<ChildProcess>(
            name, std::move(argv),
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
        return *FProcesses.back();
    }

    // The merchant with its book at `path`, run by `prefix` (a program that starts it), from
    // `program` (the build's, or a copy of it).
    ChildProcess& StartMerchant(const std::string& path, std::vector<std::string> prefix = {},
                                const std::string& program = kMerchantBin) {
        // Whatever is in prefix runs env, and env sets VELKOR_ORDERS_DB to the book path and runs
        // the program. A banner that never comes is recorded with EXPECT only, so each caller
        // checks HasFailure before going on.
        prefix.insert(prefix.end(), {"/usr/bin/env", "VELKOR_ORDERS_DB=" + path, program});
        ChildProcess& merchant = Start("merchant", prefix);
        EXPECT_TRUE(merchant.WaitForLine(
            [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; },
            15s))
            << "the merchant wrote no start-up banner";
        return merchant;
    }

    // The gateway writes its public key to gateway.pub, and StartCustomer passes that file to
    // every customer, so the gateway (or a key file) must come before a customer. The tests that
    // keep the default --once expect the gateway to exit 0 by itself after one credited exchange.
    ChildProcess& StartGateway(std::vector<std::string> options = {"--once"}) {
        std::vector<std::string> argv = {kGatewayBin, "--write-public", dir.File("gateway.pub")};
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess& gateway = Start("gateway", argv);
        EXPECT_TRUE(gateway.WaitForLine(
            [](const std::string& l) {
                return l.find("gateway listening on UDP port 2003") != std::string::npos;
            },
            15s));
        return gateway;
    }

    // Every customer gets the gateway key and --timeout 6. The tests expect a customer whose
    // exchange fails to exit with status 1 within their 15 s waits.
    ChildProcess& StartCustomer(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {kCustomerBin, "--gateway-key", dir.File("gateway.pub"),
                                         "--timeout", "6"};
        argv.insert(argv.end(), options.begin(), options.end());
        return Start("customer", argv);
    }

    // Runs velkor-orders to its end and keeps only its output; the ChildProcess is local and goes
    // away on return. A run still going after 10 s gives status -1.
    ToolRun Orders(std::vector<std::string> args) {
        args.insert(args.begin(), kOrdersBin);
        ChildProcess tool("velkor-orders", args);
        ToolRun run;
        run.Status = tool.WaitExit(10s).value_or(-1);
        run.Out = tool.Lines();
        run.Err = tool.ErrorOutput();
        return run;
    }

    TempDir dir;
    std::string book;
    std::error_code ignored;

private:
    std::vector<std::unique_ptr<ChildProcess>> FProcesses;
};

// Whole-line match only: a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so the result
// compares directly with 0600 or 0700.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(BookEndToEnd, WholeExchangeIsRecordedCreditedAndExported) {
    // The gateway comes first so that gateway.pub exists when the customer starts.
    ChildProcess& gateway = StartGateway();
    ChildProcess& merchant = StartMerchant(book);
    ASSERT_FALSE(HasFailure());
    // The first line's name holds a comma and quotes, which the export and show must carry
    // through. The CSV's goods value 350 is the two lines' last fields added: 300 + 50.
    ChildProcess& customer =
        StartCustomer({"--line", "Čaj, \"zelený\";2;300", "--line", "B;10;50"});
    ASSERT_TRUE(merchant.WaitForLine(kCredit, 25s));
    EXPECT_EQ(gateway.WaitExit(5s), 0);
    EXPECT_EQ(customer.WaitExit(15s), 0);
    // The book is read from outside while the merchant still holds it open, until the predicate
    // holds or 5 s pass.
    auto credited = WaitForBook(
        book,
        [](const auto& list) {
            return list.size() == 1 && list[0].Status == TExchangeStatus::Credited;
        },
        5s);
    ASSERT_EQ(credited.size(), 1u);
    // The merchant created both the book and its folder with owner-only access.
    EXPECT_EQ(ModeOf(book), 0600u);
    EXPECT_EQ(ModeOf(dir.File("velkor")), 0700u);
    // The book adds no line to the log.
    for (const std::string& line : merchant.Lines()) EXPECT_EQ(line.find("***"), std::string::npos);

    // Read while the merchant still runs.
    ToolRun csv = Orders({"--db", book, "export", "--csv"});
    EXPECT_EQ(csv.Status, 0) << csv.Err;
    ASSERT_EQ(csv.Out.size(), 2u);
    EXPECT_EQ(csv.Out[0], kHeader + "\r");
    // CSV fields in order: id 1, started, customer, 2 lines, goods 350, postage 123, packing 85,
    // total 558, gateway, status credited, credited 558, finished, and the merchant as host:2004.
    EXPECT_TRUE(std::regex_match(csv.Out[1], std::regex("1," + kIso +
                                                        ",127\\.0\\.0\\.1,2,350,123,85,"
                                                        "558,127\\.0\\.0\\.1,credited,558," +
                                                        kIso + ",[^,]+:2004\r")))
        << csv.Out[1];

    ToolRun show = Orders({"--db", book, "show", "1"});
    EXPECT_EQ(show.Status, 0) << show.Err;
    EXPECT_TRUE(Has(show.Out, "  Čaj, \"zelený\"" + std::string(17, ' ') + "    2        300 Kč"));
    EXPECT_TRUE(Has(show.Out, "  status     credited"));
    // The steps by their Czech names, the key exchange before the order; a detail follows a
    // step after two blanks.
    std::string steps;
    // The lazy (.+?) stops at the first pair of blanks after the timestamp, so the step name is
    // group 1 and any detail falls into group 2.
    for (const std::string& line : show.Out)
        if (std::smatch m; std::regex_match(line, m, std::regex("  " + kIso + "  (.+?)(  .*)?")))
            steps += m[1].str() + "|";
    EXPECT_EQ(steps, "klíč zákazníka přijat|klíč obchodníka odeslán|"
                     "symetrický klíč zákazníka přijat|objednávka|klíč brány přijat|"
                     "symetrický klíč odeslán|platba odeslána|celková částka odeslána|připsáno|");

    // The same exchange drawn: well-formed SVG with the lanes, the arrows of a credited
    // exchange in order, and its verdict.
    ToolRun svg = Orders({"--db", book, "show", "1", "--svg", dir.File("out.svg")});
    EXPECT_EQ(svg.Status, 0) << svg.Err;
    EXPECT_TRUE(svg.Out.empty());
    SvgDiagram drawn = ReadSvgDiagram(QString::fromStdString(dir.File("out.svg")));
    EXPECT_EQ(drawn.Error, "");
    EXPECT_EQ(drawn.Lanes,
              (std::vector<std::string>{"customer 127.0.0.1", "merchant", "gateway 127.0.0.1"}));
    EXPECT_EQ(drawn.Steps, (std::vector<std::string>{"customer-key", "merchant-key-sent",
                                                     "customer-symmetric-key", "order",
                                                     "gateway-key", "symmetric-key-sent",
                                                     "payment-sent", "total-sent", "credited"}));
    EXPECT_EQ(drawn.Arrows.front(), "0x63 veřejný klíč zákazníka");
    EXPECT_EQ(drawn.Arrows.back(), "0x09 verdikt");
    EXPECT_EQ(drawn.EndStatus, "credited");
    EXPECT_EQ(drawn.EndText, "připsáno 558 Kč");

    // Without --db the tool looks in its default place, where this test made no book, so it ends
    // with status 1.
    ToolRun list = Orders({"list"});
    EXPECT_EQ(list.Status, 1) << "no book in the default place of this test";
    list = Orders({"--db", book, "list"});
    ASSERT_EQ(list.Out.size(), 2u);
    EXPECT_NE(list.Out[1].find("credited"), std::string::npos) << list.Out[1];
    // The merchant must exit with 0 when terminated, and the book must then pass SQLite's
    // integrity check.
    EXPECT_EQ(merchant.Terminate(), 0);
    EXPECT_EQ(IntegrityCheck(book), "ok");
}

TEST_F(BookEndToEnd, DigestErrorAndRefusalAreRecordedWithTheirEnds) {
    // This gateway is given another tax id. The first customer tampers and ends in a digest error;
    // the second customer is refused by the gateway.
    ChildProcess& gateway = StartGateway({"--tax-id", "111111111"});
    ChildProcess& merchant = StartMerchant(book);
    ASSERT_FALSE(HasFailure());
    ChildProcess& tampering = StartCustomer({"--tamper"});
    auto end = merchant.WaitForLine("--- KONEC SPOJENÍ ---", 15s);
    ASSERT_TRUE(end);
    EXPECT_EQ(tampering.WaitExit(15s), 1);
    ChildProcess& refused = StartCustomer();
    // end is the index of the first end-of-connection line. Searching from *end + 1 keeps the
    // second wait from matching that same line again.
    ASSERT_TRUE(merchant.WaitForLine("--- KONEC SPOJENÍ ---", 25s, *end + 1));
    EXPECT_EQ(refused.WaitExit(15s), 1);
    gateway.Terminate();

    // The list comes newest first: l[0] is exchange 2 (refused) and l[1] is exchange 1 (digest
    // error), as the CSV ids show.
    auto list = WaitForBook(
        book,
        [](const auto& l) { return l.size() == 2 && l[0].Status == TExchangeStatus::Refused; }, 5s);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Status, TExchangeStatus::DigestError);
    EXPECT_EQ(list[1].LineCount, 0);
    // A digest error leaves no lines and no total, which matches the empty fields in its CSV row.
    EXPECT_FALSE(list[1].Total);

    ToolRun csv = Orders({"--db", book, "export", "--csv"});
    ASSERT_EQ(csv.Out.size(), 3u);
    EXPECT_TRUE(std::regex_match(csv.Out[1],
                                 std::regex("1," + kIso + ",127\\.0\\.0\\.1,0,,,,,,digest-error,," +
                                            kIso + ",[^,]+:2004\r")))
        << csv.Out[1];
    EXPECT_TRUE(std::regex_match(csv.Out[2], std::regex("2," + kIso +
                                                        ",127\\.0\\.0\\.1,2,350,123,85,"
                                                        "558,127\\.0\\.0\\.1,refused,," +
                                                        kIso + ",[^,]+:2004\r")))
        << csv.Out[2];
    // The gateway's own text is the refusal's step, as the log shows it.
    ToolRun show = Orders({"--db", book, "show", "2"});
    // The refusal step's detail begins with "***", the gateway's own text.
    bool refusal = false;
    for (const std::string& line : show.Out)
        refusal =
            refusal || std::regex_match(line, std::regex("  " + kIso + "  odmítnuto  \\*\\*\\*.*"));
    EXPECT_TRUE(refusal) << show.Out.size();
    EXPECT_EQ(merchant.Terminate(), 0);
}

TEST_F(BookEndToEnd, KillNineAfterTheOrderLeavesItOpenAndTheNextStartInterruptsIt) {
    // No gateway: the order is accepted and its exchange waits for the gateway's key.
    peer::WritePublicKeyFile(dir.File("gateway.pub"), MakeKeyPair(TKeyBits::kb0512).PublicKey);
    ChildProcess& merchant = StartMerchant(book);
    ASSERT_FALSE(HasFailure());
    ChildProcess& customer = StartCustomer();
    // The total line shows the order was taken, which is the state the kill must interrupt.
    ASSERT_TRUE(merchant.WaitForLine("   Cena celkem  :       558 Kč", 15s));
    auto open = WaitForBook(
        book, [](const auto& l) { return l.size() == 1; }, 5s);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(::kill(merchant.Pid(), SIGKILL), 0);
    // WaitExit reports death by a signal as 128 plus the signal number, here 137.
    EXPECT_EQ(merchant.WaitExit(5s), 128 + SIGKILL);
    // The customer is still waiting for the exchange to go on, so it is stopped here.
    customer.Terminate();

    ToolRun csv = Orders({"--db", book, "export", "--csv"});
    ASSERT_EQ(csv.Out.size(), 2u) << csv.Err;
    // Right after the kill the exchange stays open, with no credited amount and no finished time.
    EXPECT_TRUE(std::regex_match(csv.Out[1], std::regex("1," + kIso +
                                                        ",127\\.0\\.0\\.1,2,350,123,85,"
                                                        "558,127\\.0\\.0\\.1,open,,,[^,]+:2004\r")))
        << csv.Out[1];

    // The banner's last line comes once the book is open and the earlier run's exchange is
    // interrupted; the test still waits for that state itself rather than for the line.
    ChildProcess& again = StartMerchant(book);
    ASSERT_FALSE(HasFailure());
    // The merchant opens its book just after the banner.
    auto interrupted = WaitForBook(
        book,
        [](const auto& l) { return l.size() == 1 && l[0].Status == TExchangeStatus::Interrupted; },
        10s);
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].Status, TExchangeStatus::Interrupted);
    csv = Orders({"--db", book, "export", "--csv"});
    ASSERT_EQ(csv.Out.size(), 2u);
    EXPECT_TRUE(std::regex_match(csv.Out[1], std::regex("1," + kIso +
                                                        ",127\\.0\\.0\\.1,2,350,123,85,"
                                                        "558,127\\.0\\.0\\.1,interrupted,," +
                                                        kIso + ",[^,]+:2004\r")))
        << csv.Out[1];
    ToolRun show = Orders({"--db", book, "show", "1"});
    ASSERT_FALSE(show.Out.empty());
    // The last line of show is the interruption step that the second start added.
    EXPECT_NE(show.Out.back().find("  přerušeno"), std::string::npos) << show.Out.back();
    EXPECT_EQ(again.Terminate(), 0);
    EXPECT_EQ(IntegrityCheck(book), "ok");
}

// --- books the merchant must leave alone -------------------------------------------------------

struct BadBook {
    // Suffix of the instantiated test's name.
    const char* Name;
    // Prepares the file at the book path before the merchant starts.
    std::function<void(const std::string& path)> Make;
    // The text the merchant's one fault line must give as the cause.
    std::string Reason;
    // Makes the velkor folder read-only before the merchant starts, with the extra set-up under
    // root.
    bool ReadOnlyFolder;
};

class BadBooks : public BookEndToEnd, public ::testing::WithParamInterface<BadBook> {};

// The book's bytes are kept before the run. Once a whole exchange has been served, the bytes must
// be unchanged and no -wal or -shm file may exist, so the merchant wrote nothing to the book.
TEST_P(BadBooks, GiveOneClearLineAndTheExchangeIsServedAsBefore) {
    std::filesystem::create_directories(dir.File("velkor"));
    GetParam().Make(book);
    std::vector<std::string> prefix;
    std::string program = kMerchantBin;
    if (GetParam().ReadOnlyFolder) {
        // A folder's write bit stops everyone but root: as root, the merchant runs as nobody,
        // from a copy in the test's folder, since nobody may not reach the build (root's
        // clone in /root, a folder only root may enter).
        if (::geteuid() == 0) {
            // The folder and the book are handed to the nobody user and group (65534). The test
            // folder is opened to 0755 so that user can reach them and the copied program.
            ASSERT_EQ(::chown(dir.File("velkor").c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(book.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(dir.File("").c_str(), 0755), 0);
            program = dir.File("velkor-merchant");
            std::filesystem::copy_file(kMerchantBin, program);
            prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        // With mode 0500 the owner may list and enter the folder but cannot create files in it.
        ASSERT_EQ(::chmod(dir.File("velkor").c_str(), 0500), 0);
    }
    const std::string before = TempDir::Read(book);
    ChildProcess& gateway = StartGateway();
    ChildProcess& merchant = StartMerchant(book, prefix, program);
    ASSERT_FALSE(HasFailure());
    const std::string fault = "*** Chyba: knihu objednávek " + book +
                              " nelze otevřít: " + GetParam().Reason +
                              "; objednávky se nezaznamenávají";
    auto line = merchant.WaitForLine(fault, 5s);
    ASSERT_TRUE(line);
    // The fault must be the very next line after the start-up banner.
    EXPECT_EQ(merchant.Lines()[*line - 1].rfind("   Hotovo , doba generování: ", 0), 0u)
        << "the line follows the start-up banner";
    ChildProcess& customer = StartCustomer();
    ASSERT_TRUE(merchant.WaitForLine(kCredit, 25s));
    EXPECT_EQ(gateway.WaitExit(5s), 0);
    EXPECT_EQ(customer.WaitExit(15s), 0);
    int faults = 0;
    // Exactly one line may start with "***", the book's fault; serving the exchange adds none.
    for (const std::string& l : merchant.Lines()) faults += l.rfind("***", 0) == 0;
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(merchant.Terminate(), 0);
    EXPECT_EQ(TempDir::Read(book), before);
    EXPECT_FALSE(std::filesystem::exists(book + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(book + "-shm"));
}

void MakeSqlite(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ in a void helper returns only from MakeSqlite. The calling test goes on and fails
    // later on the merchant's message.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Three books: a file that is not SQLite; a SQLite file with the book's application id but a
// user_version one above kSchemaVersion; and a real book in a read-only folder. The last lambda
// names each instance after its Name.
INSTANTIATE_TEST_SUITE_P(
    Merchant, BadBooks,
    ::testing::Values(
        BadBook{"JunkFile",
                [](const std::string& p) {
                    std::ofstream(p, std::ios::binary) << "Objednávky 2026\n"
                                                       << std::string(3000, '#');
                },
                "soubor není databáze SQLite", false},
        BadBook{"NewerSchema",
                [](const std::string& p) {
                    MakeSqlite(p, "PRAGMA application_id = " +
                                      std::to_string(TSqliteOrderBook::kApplicationId) +
                                      "; PRAGMA user_version = " +
                                      std::to_string(TSqliteOrderBook::kSchemaVersion + 1) +
                                      "; CREATE TABLE exchanges (x)");
                },
                "schéma verze " + std::to_string(TSqliteOrderBook::kSchemaVersion + 1) +
                    " je novější než verze " + std::to_string(TSqliteOrderBook::kSchemaVersion) +
                    ", kterou program zná",
                false},
        BadBook{"ReadOnlyFolder",
                [](const std::string& p) {
                    // A real book with one exchange begun, so only the folder's mode can stop the
                    // merchant. It closes when made goes out of scope at the lambda's end.
                    TSqliteOrderBook made(p, TBookAccess::Write);
                    TNewExchange e;
                    e.At = 1;
                    e.Customer = "10.0.0.1";
                    made.Begin(e);
                },
                "do složky nelze zapisovat", true}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- velkor-orders as people run it ------------------------------------------------------------

TEST_F(BookEndToEnd, OrdersToolAnswersBadUsageAndBadBooksWithTheirStatus) {
    {
        // The block closes the book before the tool reads it.
        TSqliteOrderBook made(book, TBookAccess::Write);
        TNewExchange e;
        e.At = 1796916980000;
        e.Customer = "127.0.0.1";
        made.Begin(e);
    }
    const std::string junk = dir.Write("junk.sqlite", "no database");
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Err;
    };
    // Status 0 for help, version and successful runs, 2 for wrong usage, and 1 when the book or
    // the output file fails.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"--db", book, "list"}, 0, ""},
        {{}, 2, "velkor-orders: no command given\nTry 'velkor-orders --help'.\n"},
        {{"--db", book, "frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"--db", book, "show"}, 2, "show needs an exchange number"},
        {{"--db", book, "show", "x1"}, 2, "'x1' is not an exchange number"},
        {{"--db", book, "export"}, 2, "export needs --csv"},
        {{"--db", book, "list", "--csv"}, 2, "--csv belongs to export"},
        {{"--db"}, 2, "--db needs a value"},
        {{"--db", book, "--bogus", "list"}, 2, "unknown option --bogus"},
        {{"--db", book, "show", "99"}, 1, ": no exchange 99"},
        {{"--db", book, "show", "1", "--svg", "-"}, 0, ""},
        {{"--db", book, "list", "--svg", dir.File("x.svg")}, 2, "--svg belongs to show"},
        {{"--db", book, "show", "1", "--svg"}, 2, "--svg needs a value"},
        {{"--db", book, "show", "1", "--svg", dir.File("no/such/x.svg")},
         1,
         "no/such/x.svg: No such file or directory"},
        {{"--db", junk, "list"}, 1, junk.c_str()},
        {{"--db", dir.File("none.sqlite"), "list"}, 1, "no such file"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.Args) joined += a + " ";
        SCOPED_TRACE(joined);
        ToolRun run = Orders(c.Args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // An empty Err marks a run that must write nothing to standard error and something to
        // standard output.
        if (*c.Err == '\0') {
            EXPECT_EQ(run.Err, "");
            EXPECT_FALSE(run.Out.empty());
        } else {
            EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        }
    }
    // The refused runs must not have created a book or an SVG file, and must have left the junk
    // file as it was.
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.sqlite")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.svg")));
    EXPECT_EQ(TempDir::Read(junk), "no database");
    EXPECT_EQ(Orders({"--version"}).Out.at(0).rfind("velkor-orders ", 0), 0u);
}

TEST_F(BookEndToEnd, OrdersToolWithoutAStandardOutputSaysSoAndFails) {
    {
        TSqliteOrderBook made(book, TBookAccess::Write);
        TNewExchange e;
        e.Customer = "127.0.0.1";
        made.Begin(e);
    }
    // ">&-" starts the tool with standard output closed. It must notice the failed write, say so
    // on standard error and exit with 1.
    ChildProcess closed("closed",
                        {"/bin/sh", "-c", "exec \"$0\" --db \"$1\" list >&-", kOrdersBin, book});
    EXPECT_EQ(closed.WaitExit(10s), 1);
    EXPECT_NE(closed.ErrorOutput().find("velkor-orders: standard output: Bad file descriptor"),
              std::string::npos)
        << closed.ErrorOutput();
    // Into head, as a filter: head takes its line and the program ends without a word.
    ChildProcess head(
        "head", {"/bin/sh", "-c", "\"$0\" --db \"$1\" export --csv | head -1", kOrdersBin, book});
    // A pipeline's status is that of its last command, head. head closes the pipe after one line,
    // and velkor-orders must end without writing to standard error.
    EXPECT_EQ(head.WaitExit(10s), 0);
    ASSERT_EQ(head.Lines().size(), 1u);
    EXPECT_EQ(head.Lines()[0], kHeader + "\r");
    EXPECT_EQ(head.ErrorOutput(), "");
}

} // namespace
} // namespace velkor::test
