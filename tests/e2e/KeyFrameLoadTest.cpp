// The real merchant answering a stream of key frames (0x63) from other loopback addresses, 20
// a second for 15 seconds, while an honest customer orders with the real peers: every key
// frame calls for a reply a second later, and none of those seconds may hold up the exchange.
#include "ChildProcess.h"
#include "TempDir.h"

#include "common/KeyFile.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "rsa/KeyGen.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kCustomerBin = VELKOR_CUSTOMER_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;

constexpr int kSenders = 20; // 127.0.1.1 to 127.0.1.20, one frame a second each
constexpr int kFramesPerSecond = 20;
constexpr auto kStreamTime = 15s;

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// "   1234 ms  received 0x58 from ..." lines of the gateway: the time and the type.
std::vector<std::pair<long long, std::string>> Arrivals(const std::vector<std::string>& lines) {
    static const std::regex received(R"(\s*(\d+) ms  received 0x([0-9A-F]{2}) .*)");
    std::vector<std::pair<long long, std::string>> arrivals;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_match(line, m, received)) arrivals.emplace_back(std::stoll(m[1]), m[2]);
    return arrivals;
}

// Sends key frames to the merchant from kSenders loopback addresses in turn, at
// kFramesPerSecond, until the time is up or `stop` is set; counts what it sent.
class TKeyFrameStream {
public:
    explicit TKeyFrameStream(std::string frame) : FFrame(std::move(frame)) {}
    ~TKeyFrameStream() { Stop(); }

    void Start() {
        FThread = std::thread([this] { Run(); });
    }
    void Stop() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
    }
    bool Running() const { return !FDone; }
    int Sent() const { return FSent; }
    int Failed() const { return FFailed; }

private:
    void Run() {
        std::vector<int> sockets;
        for (int i = 1; i <= kSenders; ++i) {
            int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | static_cast<unsigned>(i));
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0)
                ++FFailed;
            sockets.push_back(fd);
        }
        const sockaddr_in to = LoopbackAddress(2004);
        const auto start = Clock::now();
        const auto period = std::chrono::microseconds(1000000 / kFramesPerSecond);
        for (int n = 0; !FStop && Clock::now() - start < kStreamTime; ++n) {
            std::this_thread::sleep_until(start + n * period);
            int fd = sockets[static_cast<std::size_t>(n % kSenders)];
            if (::sendto(fd, FFrame.data(), FFrame.size(), 0,
                         reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) == static_cast<ssize_t>(FFrame.size()))
                ++FSent;
            else
                ++FFailed;
        }
        for (int fd : sockets)
            if (fd >= 0) ::close(fd);
        FDone = true;
    }

    std::string FFrame;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDone{false};
    std::atomic<int> FSent{0};
    std::atomic<int> FFailed{0};
};

TEST(KeyFrameLoad, HonestExchangeIsCreditedWhileKeyFramesStream) {
    std::string taken = FixedPortsTaken();
    ASSERT_TRUE(taken.empty()) << taken;
    TempDir dir;
    const std::string gatewayKey = dir.File("gateway.pub");
    const std::string customerKeys = dir.File("customer.keys");
    peer::WriteKeyFile(customerKeys, MakeKeyPair(TKeyBits::kb0512));
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

    ChildProcess gateway("gateway", {kGatewayBin, "--once", "--write-public", gatewayKey});
    ASSERT_TRUE(gateway.WaitForLine(
        [](const std::string& l) {
            return l.find("gateway listening on UDP port 2003") != std::string::npos;
        },
        15s));
    ChildProcess merchant("merchant", {kMerchantBin}, noDisplay);
    ASSERT_TRUE(merchant.WaitForLine(
        [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; },
        15s));

    TKeyFrameStream stream(
        MakeFrame(0x63, ToFormat(MakeKeyPair(TKeyBits::kb0512).PublicKey, fmtHEX)));
    stream.Start();
    // The stream has filled the outbox with its replies before the customer starts.
    std::this_thread::sleep_for(3s);
    const auto ordered = Clock::now();
    ChildProcess customer("customer", {kCustomerBin, "--bind", "127.0.0.2", "--keys", customerKeys,
                                       "--gateway-key", gatewayKey, "--timeout", "6"});

    // Alone, an exchange takes about 6 s (four one-second waits and the peers' own); reading
    // the merchant's output meanwhile keeps it from waiting on a full pipe.
    const std::string credit = "   Na účet obchodníka byla připsána částka 558 Kč";
    const bool credited = merchant.WaitForLine(credit, 30s).has_value();
    const double seconds = std::chrono::duration<double>(Clock::now() - ordered).count();
    const bool stillStreaming = stream.Running();
    // Read on while the stream runs out.
    merchant.WaitForLine([](const std::string&) { return false; },
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             kStreamTime + 2s - (Clock::now() - ordered) - 3s));
    stream.Stop();
    EXPECT_EQ(stream.Failed(), 0);
    EXPECT_GE(stream.Sent(), 290);

    ASSERT_TRUE(credited) << merchant.Transcript() << customer.Transcript() << gateway.Transcript();
    std::cout << "credited " << seconds << " s after the customer started, with " << stream.Sent()
              << " key frames streamed\n";
    EXPECT_TRUE(stillStreaming) << "the stream ended before the exchange did";
    EXPECT_LT(seconds, 12.0);
    EXPECT_EQ(customer.WaitExit(15s), 0) << customer.Transcript();
    EXPECT_EQ(gateway.WaitExit(5s), 0);

    // The gateway heard the phase as ever: in order, a second apart.
    const auto a = Arrivals(gateway.Lines());
    ASSERT_EQ(a.size(), 4u) << gateway.Transcript();
    EXPECT_EQ(a[0].second, "60");
    EXPECT_EQ(a[1].second, "58");
    EXPECT_EQ(a[2].second, "4F");
    EXPECT_EQ(a[3].second, "03");
    EXPECT_GE(a[2].first - a[1].first, 990);
    EXPECT_GE(a[3].first - a[2].first, 990);

    // Every key frame was handled, and nothing went wrong.
    EXPECT_EQ(merchant.Terminate(), 0);
    const auto& m = merchant.Lines();
    EXPECT_FALSE(Contains(m, "***"));
    int keys = 0;
    for (const auto& l : m)
        if (l == "   Veřejný klíč zákazníka:") ++keys;
    EXPECT_EQ(keys, stream.Sent() + 1); // the stream's and the customer's
}

} // namespace
} // namespace velkor::test
