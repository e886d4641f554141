// Replayed payments with the real merchant and gateway. The customer runs in this process
// (its own code, on a UDP endpoint of 127.0.0.2 port 2000), so that the test keeps the very
// datagrams it sent and can send them again from the same address, as anyone who saw them pass
// could.
#include "BookCheck.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include "base/Cp1250.h"
#include "common/KeyFile.h"
#include "common/PeerEndpoint.h"
#include "customer/Customer.h"
#include "rsa/KeyGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;

const std::string kCustomerAddress = "127.0.0.2";
const std::string kCredit = "   Na účet obchodníka byla připsána částka 558 Kč";
const std::string kReplayed =
    "*** Chyba: tato platba už byla platební bráně předána, opakovaná objednávka se odmítá";

// Sends through the endpoint and keeps a copy of every datagram.
class Recorder final : public ITransport {
public:
    explicit Recorder(peer::TPeerEndpoint& endpoint) : FEndpoint(endpoint) {}
    void Send(const std::string& host, int port, const Bytes& data) override {
        Sent.push_back(data);
        FEndpoint.Send(host, port, data);
    }
    std::vector<Bytes> Sent;

private:
    peer::TPeerEndpoint& FEndpoint;
};

std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(part) != std::string::npos;
    }));
}

std::vector<std::string> StepNames(const std::string& book, std::int64_t id) {
    std::vector<std::string> names;
    TSqliteOrderBook reader(book, TBookAccess::Read);
    if (auto detail = reader.Detail(id))
        for (const TRecordedStep& s : detail->Steps) names.push_back(StepName(s.Kind));
    return names;
}

TEST(ReplayEndToEnd, ReplayedDatagramsNeverReachTheGatewayAgain) {
    std::string taken = FixedPortsTaken();
    ASSERT_TRUE(taken.empty()) << taken;
    TempDir dir;
    const std::string gatewayKey = dir.File("gateway.pub");
    const std::string book = dir.File("orders.sqlite");
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

    // The gateway serves every exchange it is offered: a second 0x60 would be answered.
    ChildProcess gateway("gateway", {kGatewayBin, "--write-public", gatewayKey});
    ASSERT_TRUE(gateway.WaitForLine(
        [](const std::string& l) {
            return l.find("gateway listening on UDP port 2003") != std::string::npos;
        },
        15s));
    ChildProcess merchant("merchant", {"/usr/bin/env", "VELKOR_ORDERS_DB=" + book, kMerchantBin},
                          noDisplay);
    ASSERT_TRUE(merchant.WaitForLine(
        [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; },
        15s));

    std::unique_ptr<peer::TCustomer> customer;
    std::vector<std::string> said;
    peer::TPeerEndpoint endpoint(
        kCustomerPort,
        [&](const Bytes& frame, const std::string& from) { customer->Receive(frame, from); },
        [&](const std::string& text) { said.push_back("*** " + text); }, kCustomerAddress);
    Recorder recorder(endpoint);
    peer::TCustomerSettings settings;
    settings.Order = "A;2;300\r\nB;10;50";
    settings.PaymentText = Cz("Účet zákazníka 19-123456789/0800");
    settings.GatewayPublicKey = peer::ReadPublicKeyFile(gatewayKey);
    customer =
        std::make_unique<peer::TCustomer>(MakeKeyPair(TKeyBits::kb0512), settings, recorder,
                                          [&](const std::string& text) { said.push_back(text); });
    auto transcripts = [&] {
        std::string customerSaid = "--- customer (in the test)\n";
        for (const auto& l : said) customerSaid += l + "\n";
        return merchant.Transcript() + gateway.Transcript() + customerSaid;
    };

    // The honest exchange, credited.
    customer->Start();
    endpoint.Run([&] { return customer->Stage() == peer::TCustomer::TStage::OrderSent; }, 15s);
    ASSERT_EQ(recorder.Sent.size(), 3u) << transcripts();
    const std::vector<Bytes> sent = recorder.Sent; // 0x63, 0x59, 0x4F
    auto credit = merchant.WaitForLine(kCredit, 25s);
    ASSERT_TRUE(credit) << transcripts();
    ASSERT_EQ(Count(gateway.Lines(), "received 0x60"), 1u) << transcripts();

    // Then the order alone, and the whole exchange, sent again from the customer's address.
    const std::vector<std::vector<Bytes>> replays = {{sent[2]}, sent};
    std::size_t from = *credit + 1;
    for (std::size_t r = 0; r < replays.size(); ++r) {
        const std::size_t errorsBefore = Count(said, "an error from the merchant");
        for (const Bytes& datagram : replays[r])
            endpoint.Send("127.0.0.1", kMerchantPort, datagram);
        auto refused = merchant.WaitForLine(kReplayed, 10s, from);
        ASSERT_TRUE(refused) << "replay " << r << "\n" << transcripts();
        from = *refused + 1;
        // The customer hears the refusal as an error (0x16), a second after the order.
        endpoint.Run([&] { return Count(said, "an error from the merchant") > errorsBefore; }, 5s);
        EXPECT_EQ(Count(said, "an error from the merchant"), errorsBefore + 1) << transcripts();
        EXPECT_EQ(Cp1250ToUtf8(customer->ErrorText()), kReplayed);
    }
    // A second 0x60 to the gateway would have left with the 0x16; give it time to arrive.
    gateway.WaitForLine([](const std::string&) { return false; }, 2s);
    EXPECT_EQ(Count(gateway.Lines(), "received 0x60"), 1u) << transcripts();
    EXPECT_EQ(Count(gateway.Lines(), "received 0x4F"), 1u);

    // The book: the credited exchange, and each replay refused on its own.
    auto exchanges = WaitForBook(
        book,
        [](const std::vector<TExchange>& list) {
            return list.size() == 3 && list[0].Status == TExchangeStatus::Refused &&
                   list[1].Status == TExchangeStatus::Refused;
        },
        5s);
    ASSERT_EQ(exchanges.size(), 3u) << transcripts();
    EXPECT_EQ(exchanges[2].Status, TExchangeStatus::Credited);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(exchanges[i].Status, TExchangeStatus::Refused);
        EXPECT_EQ(exchanges[i].Customer, kCustomerAddress);
        EXPECT_EQ(StepNames(book, exchanges[i].Id),
                  (std::vector<std::string>{"order", "replayed"}));
    }
    EXPECT_EQ(merchant.Terminate(), 0);
    gateway.Terminate();
    EXPECT_EQ(Count(merchant.Lines(), "***"), 2u) << transcripts();
}

} // namespace
} // namespace velkor::test
