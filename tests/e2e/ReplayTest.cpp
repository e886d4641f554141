// Replayed datagrams against the real programs. The customer talks to the merchant through a
// small relay that keeps what it forwards and sends it on from the customer's address; after
// the exchange is credited the relay sends the customer's datagrams again, as anyone who saw
// them pass could. The payment block must not reach the gateway a second time.
#include "ChildProcess.h"
#include "TempDir.h"

#include "orders/SqliteOrderBook.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

// Paths of the three programs under test, taken from preprocessor macros.
const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kCustomerBin = VELKOR_CUSTOMER_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;

// The customer is pointed at this port instead of the merchant's 2004, so every datagram it sends
// passes through the relay first.
constexpr int kRelayPort = 2014;
const char* const kCustomerIP = "127.0.0.2";

// Builds an IPv4 address from dotted text and a host-order port; htons turns the port into network
// order.
sockaddr_in Address(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// Returns a UDP socket bound to ip:port, or -1 when creating or binding it fails; port 0 lets the
// kernel pick a free port, as the relay's sending socket does.
int BoundSocket(const char* ip, int port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Address(ip, port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Datagrams that arrive at `fd` within `time`.
std::vector<std::string> Receive(int fd, std::chrono::milliseconds time) {
    std::vector<std::string> got;
    // One fixed deadline, so the whole call lasts at most `time` however many datagrams arrive;
    // each poll waits only for what is left of it.
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return got;
        pollfd p{fd, POLLIN, 0};
        // A poll that times out or fails goes round again, and the deadline check then ends the
        // loop.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        // recv cuts a datagram longer than 4096 bytes to the buffer's size.
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A zero-length datagram is kept as an empty string.
        if (n >= 0) got.emplace_back(buffer, static_cast<std::size_t>(n));
    }
}

// Takes the customer's datagrams on 127.0.0.1:kRelayPort, keeps them and sends them on to the
// merchant from the customer's address.
class TRelay {
public:
    // FIn listens where the customer sends; FOut is bound to the customer's address on a
    // kernel-chosen port, so forwarded and replayed datagrams leave from that address.
    TRelay() : FIn(BoundSocket("127.0.0.1", kRelayPort)), FOut(BoundSocket(kCustomerIP, 0)) {}
    // Stop joins the thread before the sockets are closed, so the thread never polls a closed
    // descriptor.
    ~TRelay() {
        Stop();
        if (FIn >= 0) ::close(FIn);
        if (FOut >= 0) ::close(FOut);
    }
    // False when either bind failed, for example because the relay's port is already in use.
    bool Ready() const { return FIn >= 0 && FOut >= 0; }
    void Start() {
        // Each round waits at most 100 ms, so a set FStop ends the thread within about that long.
        FThread = std::thread([this] {
            while (!FStop) {
                for (std::string& d : Receive(FIn, 100ms)) {
                    // Forwarded first and kept in arrival order, so Kept lists the datagrams in
                    // the order the merchant got them.
                    Send(d);
                    // Kept runs on the test's thread, so FKept is touched only under FMutex.
                    std::lock_guard<std::mutex> lock(FMutex);
                    FKept.push_back(std::move(d));
                }
            }
        });
    }
    // A second call finds the thread no longer joinable and returns at once, which lets the
    // destructor call it again.
    void Stop() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
    }
    void Send(const std::string& d) const {
        sockaddr_in to = Address("127.0.0.1", 2004);
        ::sendto(FOut, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Returns a copy, so the caller gets a fixed list while the thread may still append.
    std::vector<std::string> Kept() {
        std::lock_guard<std::mutex> lock(FMutex);
        return FKept;
    }

private:
    int FIn, FOut;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<std::string> FKept;
};

// The first two characters are taken as the datagram's type; the assertions compare only those.
std::string TypeOf(const std::string& datagram) {
    return datagram.substr(0, 2);
}

TEST(Replay, CreditedExchangeReplayedFromTheCustomersAddressIsRefused) {
    // A non-empty text means the programs' fixed ports are not all free; it becomes the failure
    // message.
    std::string taken = FixedPortsTaken();
    ASSERT_TRUE(taken.empty()) << taken;
    TempDir dir;
    const std::string gatewayKey = dir.File("gateway.pub");
    const std::string book = dir.File("orders.sqlite");
    TRelay relay;
    ASSERT_TRUE(relay.Ready());
    // Started before any program, so the relay already listens when the customer sends its first
    // datagram.
    relay.Start();

    // With --once the gateway is expected to exit with 0 after the single exchange, which the test
    // checks once the customer has gone.
    ChildProcess gateway("gateway", {kGatewayBin, "--once", "--write-public", gatewayKey});
    ASSERT_TRUE(gateway.WaitForLine(
        [](const std::string& l) {
            return l.find("gateway listening on UDP port 2003") != std::string::npos;
        },
        15s));
    // env puts the SQLite book's path into the merchant's environment.
    ChildProcess merchant("merchant", {"/usr/bin/env", "VELKOR_ORDERS_DB=" + book, kMerchantBin},
                          {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    ASSERT_TRUE(merchant.WaitForLine(
        [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; },
        15s));
    {
        // --merchant-port sends the customer to the relay, and --bind gives it the address the
        // relay forwards from.
        ChildProcess customer("customer", {kCustomerBin, "--bind", kCustomerIP, "--merchant-port",
                                           std::to_string(kRelayPort), "--gateway-key", gatewayKey,
                                           "--timeout", "2"});
        // The merchant's credit line for 558 marks the exchange as done; on a timeout both
        // transcripts are printed.
        ASSERT_TRUE(merchant.WaitForLine("   Na účet obchodníka byla připsána částka 558 Kč", 25s))
            << merchant.Transcript() << customer.Transcript();
        EXPECT_EQ(customer.WaitExit(15s), 0) << customer.Transcript();
    }
    EXPECT_EQ(gateway.WaitExit(5s), 0);
    relay.Stop();
    const std::vector<std::string> kept = relay.Kept();
    // The credited exchange took exactly three customer datagrams, and their types fix the order
    // the replay sends them in.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(TypeOf(kept[0]), "63");
    EXPECT_EQ(TypeOf(kept[1]), "59");
    EXPECT_EQ(TypeOf(kept[2]), "4F");

    // The customer is gone; its address now hears what the merchant answers the replay, and the
    // gateway's port whatever the merchant would send the gateway.
    int atCustomer = BoundSocket(kCustomerIP, 2000);
    int atGateway = BoundSocket("127.0.0.1", 2003);
    ASSERT_GE(atCustomer, 0);
    ASSERT_GE(atGateway, 0);
    const std::string refusal =
        "*** Chyba: tato platba už byla platební bráně předána, opakovaná objednávka se odmítá";
    // Each round sends its datagrams through the relay and names the reply types that must reach
    // the customer's address.
    struct Round {
        const char* Name;
        std::vector<std::string> Datagrams;
        std::vector<std::string> Answers; // types, in order
    };
    // The first round resends all three kept datagrams in order; the second resends only the last
    // one.
    const std::vector<Round> rounds = {
        {"the whole exchange", kept, {"60", "16"}},
        {"the order alone", {kept[2]}, {"16"}},
    };
    // Only merchant lines from this index on are searched, so the refusal from an earlier round
    // cannot satisfy a later one.
    std::size_t from = merchant.Lines().size();
    for (const Round& round : rounds) {
        for (const std::string& d : round.Datagrams) relay.Send(d);
        ASSERT_TRUE(merchant.WaitForLine(refusal, 10s, from)) << round.Name;
        from = merchant.Lines().size();
        std::vector<std::string> types;
        // Everything the merchant sends back within 3.5 s; a list of types longer or shorter than
        // expected fails the round.
        for (const std::string& d : Receive(atCustomer, 3500ms)) types.push_back(TypeOf(d));
        EXPECT_EQ(types, round.Answers) << round.Name;
    }
    // Port 2003 is the gateway's; silence there after both rounds shows the payment block was not
    // sent again.
    EXPECT_TRUE(Receive(atGateway, 500ms).empty()) << "the payment block went out again";
    ::close(atCustomer);
    ::close(atGateway);
    EXPECT_EQ(merchant.Terminate(), 0);

    // The book is read after the merchant has ended; with the newest exchange first, list[2] is
    // the credited original and list[0] and list[1] are the two replays.
    TSqliteOrderBook orders(book, TBookAccess::Read);
    auto list = orders.Exchanges();
    ASSERT_EQ(list.size(), 3u); // newest first
    EXPECT_EQ(list[2].Status, TExchangeStatus::Credited);
    // Each replay is recorded as its own exchange, marked refused, with a last step of kind
    // Replayed.
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(list[i].Status, TExchangeStatus::Refused);
        EXPECT_EQ(orders.Detail(list[i].Id)->Steps.back().Kind, TStepKind::Replayed);
    }
}

} // namespace
} // namespace velkor::test
