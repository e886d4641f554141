// The merchant's protocol recording into a real SQLite book, with the customer and the gateway
// in one process and the protocol's test clock and transport: each way an exchange ends, what
// the book keeps of it (and what it never keeps), and a book that fails, which changes nothing
// of the exchange but one "***" line.
#include "BookFixture.h"
#include "Fakes.h"
#include "Keys.h"

#include "base/Cp1250.h"
#include "base/Exception.h"
#include "customer/Customer.h"
#include "gateway/Gateway.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "orders/OrderRecorder.h"
#include "orders/SqliteOrderBook.h"
#include "protocol/Komunikace.h"
#include "protocol/Merchant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

namespace velkor::test {
namespace {

using peer::TCustomer;
using peer::TCustomerSettings;
using peer::TGateway;
using peer::TGatewaySettings;

// All three parties share this one address, so Pump routes each datagram by port alone; the
// credited test reads it back from the book as both the customer and the gateway.
const std::string kHost = "127.0.0.1";

// One datagram waiting in the shared queue: the port it was sent to and its bytes. The host is
// dropped because every party uses kHost.
struct Packet {
    int Port = 0;
    Bytes Data;
};

// A transport that only queues. Nothing reaches a party until Pump pops it, so delivery follows
// send order across all three parties.
class Wire final : public ITransport {
public:
    // The queue is held by reference and must outlive the Wire. Exchange declares FQueue before
    // FWire, so it is built first and destroyed last.
    explicit Wire(std::deque<Packet>& queue) : FQueue(queue) {}
    void Send(const std::string&, int port, const Bytes& data) override {
        FQueue.push_back({port, data});
    }

private:
    std::deque<Packet>& FQueue;
};

// The customer's order is two "name;count;price" lines joined by CRLF, and the second name has a
// comma and quotes. The credited test reads them back as Lines[1] with Count 10 and Price 50.
TCustomerSettings DefaultCustomer() {
    TCustomerSettings s;
    s.Order = Cz("A;2;300\r\nČaj, \"zelený\";10;50");
    s.PaymentText = Cz("Účet zákazníka 19-123456789/0800");
    s.GatewayPublicKey = GatewayKeys().PublicKey;
    return s;
}

// The gateway's identity text and the merchant's port. The Refused ending changes only the last
// number of this identity.
TGatewaySettings DefaultGateway() {
    return {Cz("Virtuální Kramtex a.s.") + " 12345678 987654321", kMerchantPort};
}

// The three parties; the merchant records into the book at `bookPath` when one is given.
class Exchange {
public:
    // Members are built in declaration order, not in the order of this list. The clock handed to
    // Recorder returns 1000, 2000, 3000 and so on, one step of 1000 per call, which is why
    // recorded step times rise strictly.
    Exchange(const std::string& bookPath, TCustomerSettings customer = DefaultCustomer(),
             TGatewaySettings gateway = DefaultGateway())
        : FWire(FQueue), FKomunikace(Clock, FWire),
          Recorder(MerchantLog, [this] { return ++FNow * 1000; }),
          Merchant(MerchantLog, Settings, FKomunikace, FHashManager1, Recorder),
          Customer(CustomerKeys(), std::move(customer), FWire, [](const std::string&) {}),
          Gateway(GatewayKeys(), std::move(gateway), FWire, [](const std::string&) {}) {
        // The merchant's keys are set after construction, so they are in place before Run or
        // Replay sends anything.
        Merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        Merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
        // An empty path leaves the recorder without a book. That gives the baseline run that the
        // log, clock and fault tests compare against.
        if (!bookPath.empty()) Recorder.Open(bookPath);
    }

    // Delivers datagrams until nobody has anything more to say, stepping the clock to each
    // time the merchant's outbox sends; `gatewayHears` false drops everything sent to the
    // gateway.
    void Run(bool gatewayHears = true) {
        // Start only queues the customer's first datagram; nothing is delivered until Pump runs.
        Customer.Start();
        Pump(gatewayHears);
    }
    // Hands the merchant one datagram from the customer's address, then delivers as Run does.
    void Replay(const Bytes& frame) {
        // This goes straight into the merchant, skipping the queue, so LastOrder is not
        // overwritten. Any answers are queued and delivered by Pump.
        Merchant.Receive(frame, kHost);
        Pump(true);
    }
    // The loop ends only when the queue is empty and the outbox has no due time left. Each
    // delivery may queue more datagrams, and each SendDue may queue resends.
    void Pump(bool gatewayHears) {
        for (;;) {
            if (FQueue.empty()) {
                // With nothing in flight, the next outbox deadline decides whether to stop or to
                // move time forward.
                std::optional<std::int64_t> next = FKomunikace.Outbox().NextDueMs();
                if (!next) break;
                // std::max keeps the clock from running backward when a due time already lies in
                // the past.
                Clock.Monotonic = std::max(Clock.Monotonic, *next);
                FKomunikace.Outbox().SendDue();
                continue;
            }
            // The packet is copied before pop_front, which destroys the front element.
            Packet p = FQueue.front();
            FQueue.pop_front();
            // rfind at position 0 is a prefix test: it matches only frames to the merchant that
            // begin with the characters "4F". Each match overwrites the last, so the final one is
            // kept for Replay.
            if (p.Port == kMerchantPort && p.Data.rfind("4F", 0) == 0) LastOrder = p.Data;
            if (p.Port == kMerchantPort) Merchant.Receive(p.Data, kHost);
            if (p.Port == kCustomerPort) Customer.Receive(p.Data, kHost);
            // When gatewayHears is false, datagrams for the gateway are dropped here and the
            // exchange never reaches its verdict. A packet to any other port is dropped as well.
            if (p.Port == kGatewayPort && gatewayHears) Gateway.Receive(p.Data, kHost);
        }
    }

    // A framed envelope of `type` carrying `text`, as the gateway or the customer seals it.
    // A digest under `digestKey` other than the merchant's public key fails its check.
    Bytes Sealed(int type, const Bytes& text, const Bytes& symmetricKey,
                 const Bytes& digestKey = MerchantKeys().PublicKey) {
        // Sealing uses its own clock, transport and TKomunikace, so it moves neither this
        // Exchange's clock nor its queue.
        FakeClock clock;
        FakeTransport transport(clock);
        TKomunikace komunikace(clock, transport);
        komunikace.SendEnvelopeFrame(kHost, kMerchantPort, text, type, digestKey, symmetricKey);
        // RunOutbox drives the private outbox until the frame goes out; the last datagram on the
        // private transport is that frame.
        RunOutbox(komunikace.Outbox(), clock);
        return transport.Sent.back().Data;
    }

    // The log without the lines that hold a random key.
    std::vector<Bytes> PublicLog() const {
        // Lines equal to the first member of any entry in Secrets are dropped. Two runs with
        // different random keys can then be compared line by line.
        std::vector<Bytes> lines;
        for (const Bytes& line : MerchantLog.Lines) {
            bool secret = false;
            for (const auto& s : MerchantLog.Secrets) secret = secret || s.first == line;
            if (!secret) lines.push_back(line);
        }
        return lines;
    }

    FakeLog MerchantLog;
    FakeSettings Settings;
    FakeClock Clock;
    Bytes LastOrder; // the customer's last 0x4F

private:
    std::deque<Packet> FQueue;
    Wire FWire;
    TKomunikace FKomunikace;
    THashManager FHashManager1;
    // The counter behind the Recorder's clock; it rises by one on every call.
    std::int64_t FNow = 0;

public:
    TOrderRecorder Recorder;
    TMerchant Merchant;
    TCustomer Customer;
    TGateway Gateway;
};

// Step kinds in the order the book returns them, so a whole sequence can be compared in one
// expectation.
std::vector<TStepKind> Kinds(const TExchangeDetail& d) {
    std::vector<TStepKind> kinds;
    for (const TRecordedStep& s : d.Steps) kinds.push_back(s.Kind);
    return kinds;
}

// Opens the book read-only. The size check is non-fatal, so an empty list returns a default detail
// and the caller's expectations fail on it.
TExchangeDetail OnlyExchange(const std::string& path) {
    TSqliteOrderBook book(path, TBookAccess::Read);
    auto list = book.Exchanges();
    EXPECT_EQ(list.size(), 1u);
    if (list.empty()) return {};
    return *book.Detail(list.front().Id);
}

TEST(BookExchange, CreditedExchangeIsRecordedStepByStep) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    x.Run();
    TExchangeDetail d = OnlyExchange(path);
    EXPECT_EQ(d.Exchange.Status, TExchangeStatus::Credited);
    EXPECT_EQ(d.Exchange.Customer, kHost);
    EXPECT_EQ(d.Exchange.Goods, 350);
    EXPECT_EQ(d.Exchange.Postage, 123);
    EXPECT_EQ(d.Exchange.Packing, 85);
    // Total 558 is goods 350 plus postage 123 plus packing 85, and the full total is credited.
    EXPECT_EQ(d.Exchange.Total, 558);
    EXPECT_EQ(d.Exchange.Credited, 558);
    EXPECT_EQ(d.Exchange.Gateway, "127.0.0.1");
    ASSERT_EQ(d.Lines.size(), 2u);
    EXPECT_EQ(d.Lines[1].Name, "Čaj, \"zelený\"");
    EXPECT_EQ(d.Lines[1].Count, 10);
    EXPECT_EQ(d.Lines[1].Price, 50);
    // The key exchange that came before the order is kept with it, ahead of its step.
    EXPECT_EQ(Kinds(d), (std::vector<TStepKind>{
                            TStepKind::CustomerKeyReceived, TStepKind::MerchantKeySent,
                            TStepKind::CustomerSymmetricKeyReceived, TStepKind::OrderReceived,
                            TStepKind::GatewayKeyReceived, TStepKind::SymmetricKeySent,
                            TStepKind::PaymentSent, TStepKind::TotalSent, TStepKind::Credited}));
    // Each step has its own time, in order; the exchange starts at its order and ends at its
    // verdict.
    for (std::size_t i = 1; i < d.Steps.size(); ++i) EXPECT_GT(d.Steps[i].At, d.Steps[i - 1].At);
    // Index 3 is OrderReceived, because the three key-exchange steps come first. Started is the
    // order's time, not the time of the first key step.
    EXPECT_EQ(d.Exchange.Started, d.Steps[3].At);
    EXPECT_EQ(d.Exchange.Finished, d.Steps.back().At);
}

TEST(BookExchange, BookChangesNothingInTheLogOrOnTheWire) {
    BookFolder folder;
    Exchange with(folder.File("orders.sqlite"));
    with.Run();
    Exchange without("");
    without.Run();
    EXPECT_EQ(with.PublicLog(), without.PublicLog());
    // Equal final clocks mean the outbox was due at the same times with the book and without it.
    EXPECT_EQ(with.Clock.Monotonic, without.Clock.Monotonic); // the same sends at the same times
}

TEST(BookExchange, NoKeyPaymentBlockOrDigestReachesTheFile) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    x.Run();
    const TCustomerState* customer = x.Merchant.Customer(kHost);
    ASSERT_TRUE(customer);
    // The WAL file is read too, because SQLite can keep written pages there before they reach the
    // main file.
    const std::string file = ReadBytes(path) + ReadBytes(path + "-wal");
    const std::string secrets[] = {
        customer->ForwardPart.substr(4, 64),
        ToFormat(customer->CustomerSymmetricKey, fmtHEX),
        customer->CustomerSymmetricKey.Get(),
        x.Merchant.GatewaySymmetricKey.Get(),
        ToFormat(x.Merchant.GatewaySymmetricKey, fmtHEX),
        MerchantKeys().PrivateKey.substr(100, 40),
        "Účet zákazníka",
        Cz("Účet zákazníka"),
    };
    for (const std::string& secret : secrets) {
        // Each needle must be at least 12 bytes, so a short value cannot turn up in the file by
        // chance.
        ASSERT_GE(secret.size(), 12u);
        EXPECT_EQ(file.find(secret), std::string::npos) << Cp1250ToUtf8(secret);
    }
}

// One way an exchange ends. Tweak edits the settings before the Exchange is built, and Detail
// gives the last step's expected text in the same encoding as Cz output; the test converts it with
// Cp1250ToUtf8 before comparing.
struct Ending {
    const char* Name;
    std::function<void(TCustomerSettings&, TGatewaySettings&)> Tweak;
    TExchangeStatus Status;
    TStepKind LastStep;
    std::function<Bytes()> Detail;
};

class BookEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(BookEndings, AreRecordedWithTheirStatusAndText) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    TCustomerSettings customer = DefaultCustomer();
    TGatewaySettings gateway = DefaultGateway();
    GetParam().Tweak(customer, gateway);
    // The settings are passed by value, so each run gets its own tweaked copy.
    Exchange x(path, customer, gateway);
    x.Run();
    TExchangeDetail d = OnlyExchange(path);
    EXPECT_EQ(d.Exchange.Status, GetParam().Status);
    ASSERT_FALSE(d.Steps.empty());
    EXPECT_EQ(d.Steps.back().Kind, GetParam().LastStep);
    EXPECT_EQ(d.Steps.back().Detail, Cp1250ToUtf8(GetParam().Detail()));
    EXPECT_FALSE(d.Exchange.Credited);
    EXPECT_TRUE(d.Exchange.Finished);
}

// The generator names each case after Ending::Name, so a failure reports DigestError or Refused
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    BookExchange, BookEndings,
    ::testing::Values(Ending{"DigestError",
                             [](TCustomerSettings& c, TGatewaySettings&) { c.Tamper = true; },
                             TExchangeStatus::DigestError, TStepKind::OrderDigestError,
                             [] { return Bytes(); }},
                      Ending{"Refused",
                             [](TCustomerSettings&, TGatewaySettings& g) {
                                 // Only the last number differs from DefaultGateway, and the
                                 // book's last step carries TGateway::IdentityErrorText.
                                 g.Identity = Cz("Virtuální Kramtex a.s.") + " 12345678 111111111";
                             },
                             TExchangeStatus::Refused, TStepKind::Refused,
                             [] { return TGateway::IdentityErrorText(); }}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(BookExchange, ClosingsAreStepsAndTheGatewaysClosingEndsAnOpenExchange) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    x.Run(false); // the gateway hears nothing: the exchange stays open
    EXPECT_EQ(OnlyExchange(path).Exchange.Status, TExchangeStatus::Open);

    // 24 bytes of 'g' become the gateway's symmetric key, so frames sealed under them open at the
    // merchant even though the gateway never answered.
    const Bytes gatewayKey(24, 'g');
    x.Merchant.GatewaySymmetricKey = SecretBytes(gatewayKey);
    // A closing that does not open is only a step; the customer's closing too.
    x.Merchant.Receive(x.Sealed(0x14, "x", gatewayKey, CustomerKeys().PublicKey), kHost);
    x.Merchant.Receive(x.Sealed(0x15, Cz("Zákazník končí"),
                                x.Merchant.Customer(kHost)->CustomerSymmetricKey.Get()),
                       kHost);
    EXPECT_EQ(OnlyExchange(path).Exchange.Status, TExchangeStatus::Open);
    // Only this 0x19 closing moves the open exchange to Refused.
    x.Merchant.Receive(x.Sealed(0x19, Cz("Brána končí"), gatewayKey), kHost);

    TExchangeDetail d = OnlyExchange(path);
    EXPECT_EQ(d.Exchange.Status, TExchangeStatus::Refused);
    // The key exchange (three steps) and the order come first.
    ASSERT_EQ(d.Steps.size(), 7u);
    EXPECT_EQ(d.Steps[3].Kind, TStepKind::OrderReceived);
    EXPECT_EQ(d.Steps[4].Kind, TStepKind::GatewayClosed14);
    EXPECT_EQ(d.Steps[4].Detail, Cp1250ToUtf8(DigestErrorText()));
    EXPECT_EQ(d.Steps[5].Kind, TStepKind::CustomerClosed15);
    EXPECT_EQ(d.Steps[5].Detail, "Zákazník končí");
    EXPECT_EQ(d.Steps[6].Kind, TStepKind::GatewayClosed19);
    EXPECT_EQ(d.Steps[6].Detail, "Brána končí");
}

TEST(BookExchange, GatewayThatNeverAnswersLeavesTheExchangeInterrupted) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    x.Run(false);
    // Moving the clock forward by exactly kGatewayTimeoutMs is enough for CheckGatewayTimeout to
    // end the exchange as Interrupted.
    x.Clock.Monotonic += kGatewayTimeoutMs;
    x.Merchant.CheckGatewayTimeout();
    TExchangeDetail d = OnlyExchange(path);
    EXPECT_EQ(d.Exchange.Status, TExchangeStatus::Interrupted);
    EXPECT_EQ(d.Steps.back().Kind, TStepKind::GatewayTimeout);
}

TEST(BookExchange, RepeatedOrderReplacesTheOpenExchangeOfItsCustomer) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    // The first run stays open because the gateway is deaf. The second run's order supersedes it,
    // and that earlier exchange ends as Interrupted.
    x.Run(false);
    x.Run();
    TSqliteOrderBook book(path, TBookAccess::Read);
    auto list = book.Exchanges();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Status, TExchangeStatus::Credited);
    EXPECT_EQ(list[1].Status, TExchangeStatus::Interrupted);
    EXPECT_EQ(book.Detail(list[1].Id)->Steps.back().Kind, TStepKind::Superseded);
}

// The customer's 0x4F sent again after its exchange: accepted into the book, then refused as
// a replay, with nothing more for the gateway.
TEST(BookExchange, ReplayedOrderIsRecordedAsReplayedAndRefused) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    Exchange x(path);
    x.Run();
    ASSERT_FALSE(x.LastOrder.empty());
    // The last order frame goes back in after the exchange was credited.
    x.Replay(x.LastOrder);
    TSqliteOrderBook book(path, TBookAccess::Read);
    auto list = book.Exchanges();
    ASSERT_EQ(list.size(), 2u); // newest first
    EXPECT_EQ(list[1].Status, TExchangeStatus::Credited);
    EXPECT_EQ(list[0].Status, TExchangeStatus::Refused);
    EXPECT_EQ(Kinds(*book.Detail(list[0].Id)),
              (std::vector<TStepKind>{TStepKind::OrderReceived, TStepKind::Replayed}));
    EXPECT_EQ(book.Detail(list[0].Id)->Steps.back().Detail,
              "*** Chyba: tato platba už byla platební bráně předána, opakovaná objednávka se "
              "odmítá");
}

TEST(BookExchange, TamperedOrderDuringAGatewayPhaseLeavesThePhasesExchangeToTheGateway) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    FakeLog log;
    std::int64_t now = 0;
    // The recorder is driven by hand with its own clock, which gives 1, 2, 3 and so on.
    TOrderRecorder recorder(log, [&] { return ++now; });
    ASSERT_TRUE(recorder.Open(path));
    TAcceptedOrder order;
    order.Customer = kHost;
    order.Lines = {{"A", 1, 100}};
    order.Total = 100;
    recorder.OrderAccepted(order);
    recorder.OrderDigestError(kHost);
    // The credit goes to exchange 1, while the later closing is added as the second step of
    // exchange 2, the tampered one.
    recorder.Step(kHost, TExchangeStep::Credited, "100");
    recorder.Step(kHost, TExchangeStep::CustomerClosed15, Cz("Děkuji"));

    TSqliteOrderBook book(path, TBookAccess::Read);
    auto accepted = book.Detail(1);
    auto tampered = book.Detail(2);
    ASSERT_TRUE(accepted && tampered);
    EXPECT_EQ(accepted->Exchange.Status, TExchangeStatus::Credited);
    EXPECT_EQ(accepted->Exchange.Credited, 100);
    EXPECT_EQ(tampered->Exchange.Status, TExchangeStatus::DigestError);
    ASSERT_EQ(tampered->Steps.size(), 2u);
    EXPECT_EQ(tampered->Steps[1].Kind, TStepKind::CustomerClosed15);
    EXPECT_EQ(tampered->Steps[1].Detail, "Děkuji");
    // An empty log means no step here was refused by the book or reported as a fault.
    EXPECT_TRUE(log.Lines.empty());
}

// A replay of the customer's order while its exchange is with the gateway: an exchange of its
// own, refused, and the customer's exchange still hears its verdict and its closing.
TEST(BookExchange, ReplayedOrderIsAnExchangeOfItsOwnAndLeavesTheOpenOneAlone) {
    BookFolder folder;
    const std::string path = folder.File("orders.sqlite");
    FakeLog log;
    std::int64_t now = 0;
    TOrderRecorder recorder(log, [&] { return ++now; });
    ASSERT_TRUE(recorder.Open(path));
    TAcceptedOrder order;
    order.Customer = kHost;
    order.Lines = {{"A", 1, 100}};
    order.Total = 100;
    recorder.OrderAccepted(order);
    const Bytes refusal = Cz("*** Chyba: tato platba už byla platební bráně předána, opakovaná "
                             "objednávka se odmítá");
    // The replay opens exchange 2 and finishes it as Refused with the order's total. The later
    // credit and closing still go to exchange 1.
    recorder.OrderReplayed(order, refusal);
    recorder.Step(kHost, TExchangeStep::Credited, "100");
    recorder.Step(kHost, TExchangeStep::CustomerClosed15, Cz("Děkuji"));

    TSqliteOrderBook book(path, TBookAccess::Read);
    auto accepted = book.Detail(1);
    auto replayed = book.Detail(2);
    ASSERT_TRUE(accepted && replayed);
    EXPECT_EQ(accepted->Exchange.Status, TExchangeStatus::Credited);
    EXPECT_EQ(accepted->Exchange.Credited, 100);
    EXPECT_EQ(Kinds(*accepted),
              (std::vector<TStepKind>{TStepKind::OrderReceived, TStepKind::Credited,
                                      TStepKind::CustomerClosed15}));
    EXPECT_EQ(replayed->Exchange.Status, TExchangeStatus::Refused);
    EXPECT_EQ(replayed->Exchange.Total, 100);
    EXPECT_TRUE(replayed->Exchange.Finished);
    EXPECT_EQ(Kinds(*replayed),
              (std::vector<TStepKind>{TStepKind::OrderReceived, TStepKind::Replayed}));
    EXPECT_EQ(replayed->Steps[1].Detail, Cp1250ToUtf8(refusal));
    // The replayed step's stored name maps back to the same kind in both directions.
    EXPECT_STREQ(StepName(TStepKind::Replayed), "replayed");
    EXPECT_EQ(StepFromName("replayed"), TStepKind::Replayed);
    EXPECT_TRUE(log.Lines.empty());
}

// --- a book that fails ------------------------------------------------------------------------

TEST(BookExchange, BookThatCannotBeOpenedIsOneLineAndTheExchangeGoesOn) {
    BookFolder folder;
    // The file holds text that is not a database. The recorder must leave it byte for byte as it
    // was and report the fault once.
    const std::string path = folder.Write("orders.sqlite", "not a database at all, not at all");
    Exchange x(path);
    x.Run();
    Exchange without("");
    without.Run();
    std::vector<Bytes> log = x.PublicLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Cp1250ToUtf8(log.front()),
              "*** Chyba: knihu objednávek " + path +
                  " nelze otevřít: soubor není databáze SQLite; objednávky se nezaznamenávají");
    // Once the fault line is removed, the log matches a run that had no book at all.
    log.erase(log.begin());
    EXPECT_EQ(log, without.PublicLog());
    EXPECT_EQ(ReadBytes(path), "not a database at all, not at all");
    EXPECT_EQ(x.Recorder.Fault(), "soubor není databáze SQLite");
}

// A store whose every write finds the disk full.
class FullBook final : public IOrderBook {
public:
    std::int64_t Begin(const TNewExchange&) override { Full(); }
    void Record(const TStep&) override { Full(); }
    std::vector<TExchange> Exchanges(const TQuery&) override { return {}; }
    std::optional<TExchangeDetail> Detail(std::int64_t) override { return std::nullopt; }
    std::vector<std::int64_t> Import(const std::vector<TExchangeDetail>&) override { Full(); }

private:
    [[noreturn]] static void Full() {
        throw EOrderBook(TBookFault::Full, "/full/orders.sqlite", "the disk is full",
                         "disk je plný");
    }
};

TEST(BookExchange, FullDiskIsShownOnceAndTheExchangeGoesOn) {
    const std::string path = "/full/orders.sqlite";
    Exchange x("");
    // Use installs the failing store under this path, which then appears in the fault text.
    x.Recorder.Use(std::make_unique<FullBook>(), path);
    x.Run();
    int faults = 0;
    for (const Bytes& line : x.MerchantLog.Lines)
        if (line.rfind(Cz("*** Chyba: do knihy objednávek "), 0) == 0) {
            ++faults;
            EXPECT_EQ(Cp1250ToUtf8(line), "*** Chyba: do knihy objednávek " + path +
                                              " nelze zapsat: disk je plný; výměna probíhá dál"
                                              " bez záznamu");
        }
    // Many writes fail, but only the first produces a line.
    EXPECT_EQ(faults, 1);
    Exchange without("");
    without.Run();
    // The public log is exactly one line longer than the run without a book, and the credit still
    // appears in it.
    EXPECT_EQ(x.PublicLog().size(), without.PublicLog().size() + 1);
    EXPECT_TRUE(
        std::any_of(x.MerchantLog.Lines.begin(), x.MerchantLog.Lines.end(), [](const Bytes& l) {
            return l.find(Cz("připsána částka 558")) != Bytes::npos;
        }));
}

} // namespace
} // namespace velkor::test
