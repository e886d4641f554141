// The real merchant whose standard output is read by a program that stops (a paused pager, a
// stopped `cat`): the merchant goes on serving and credits an exchange with the real peers
// meanwhile; once the reader goes on, one line says how many lines it lost, and the lines
// around it are whole. The order book loses nothing.
#include "BookCheck.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kCustomerBin = VELKOR_CUSTOMER_BIN;
const char* const kGatewayBin = VELKOR_GATEWAY_BIN;

// Closings (0x14) under the empty key, which open while no gateway phase has a key: no reply,
// and the log shows each one's text, about a kilobyte of output a datagram, so that the flood
// makes twice what the output pipe and the copy's buffer hold.
constexpr int kDatagrams = 3000;
constexpr int kPerTenMs = 4; // 400 a second

class StalledOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string taken = FixedPortsTaken();
        if (!taken.empty()) GTEST_FAIL() << taken;
    }
    void TearDown() override {
        // A reader left stopped would keep its processes from ending.
        if (FReader) ::kill(FReader->Pid(), SIGCONT);
        if (HasFailure() || std::getenv("VELKOR_E2E_SHOW"))
            for (const auto& p : FProcesses) std::cout << p->Transcript();
        FProcesses.clear();
    }
    ChildProcess& Start(const std::string& name, std::vector<std::string> argv) {
        FProcesses.push_back(std::make_unique<ChildProcess>(
            name, std::move(argv),
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
        return *FProcesses.back();
    }

    TempDir dir;
    ChildProcess* FReader = nullptr;

private:
    std::vector<std::unique_ptr<ChildProcess>> FProcesses;
};

TEST_F(StalledOutput, MerchantServesWhileItsReaderIsStoppedAndThenTellsWhatWasLost) {
    const std::string fifo = dir.File("output");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = dir.File("orders.sqlite");
    // cat reads the merchant's output from the FIFO; the test reads cat's.
    FReader = &Start("reader", {"/bin/cat", fifo});
    ChildProcess& merchant =
        Start("merchant", {"/usr/bin/env", "VELKOR_ORDERS_DB=" + book, "/bin/sh", "-c",
                           "exec \"$0\" >\"$1\"", kMerchantBin, fifo});
    ChildProcess& reader = *FReader;
    ASSERT_TRUE(reader.WaitForLine(
        [](const std::string& l) { return l.rfind("   Hotovo , doba generování: ", 0) == 0; }, 15s))
        << "the merchant wrote no start-up banner";

    ASSERT_EQ(::kill(reader.Pid(), SIGSTOP), 0);
    const auto stopped = std::chrono::steady_clock::now();

    // The flood: the merchant's output fills the pipe and the copy's buffer.
    int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    const sockaddr_in to = LoopbackAddress(2004);
    const Bytes merchantKey = FromFormat(reader.Lines().at(6).substr(3), fmtHEX);
    Bytes text = "Konec " + std::string(900, 'x');
    Bytes frame;
    do {
        text.pop_back();
        frame = MakeFrame(0x14, ToFormat(SealEnvelope(text, "", merchantKey), fmtHEX));
    } while (frame.size() > 2000);
    for (int i = 0; i < kDatagrams; ++i) {
        ::sendto(sender, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
        if (i % kPerTenMs == kPerTenMs - 1) std::this_thread::sleep_for(10ms);
    }

    // An honest exchange while the reader is still stopped.
    const std::string gatewayKey = dir.File("gateway.pub");
    ChildProcess& gateway = Start("gateway", {kGatewayBin, "--once", "--write-public", gatewayKey});
    ASSERT_TRUE(gateway.WaitForLine(
        [](const std::string& l) {
            return l.find("gateway listening on UDP port 2003") != std::string::npos;
        },
        15s));
    ChildProcess& customer =
        Start("customer", {kCustomerBin, "--gateway-key", gatewayKey, "--timeout", "6"});
    auto credited = WaitForBook(
        book,
        [](const auto& l) { return l.size() == 1 && l[0].Status == TExchangeStatus::Credited; },
        25s);
    ASSERT_EQ(credited.size(), 1u) << "no exchange credited while the reader was stopped";
    EXPECT_EQ(credited[0].Credited.value_or(-1), 558);
    EXPECT_EQ(customer.WaitExit(15s), 0);
    EXPECT_EQ(gateway.WaitExit(5s), 0);
    std::cout << "reader stopped for "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - stopped)
                     .count()
              << " ms\n";

    // The reader goes on: the note of what it lost, then lines as they come.
    const std::size_t before = reader.Lines().size();
    ASSERT_EQ(::kill(reader.Pid(), SIGCONT), 0);
    const std::regex note(R"(\*\*\* Standardní výstup nestíhal číst, vynechaných řádků: (\d+))");
    auto noted = reader.WaitForLine([&](const std::string& l) { return std::regex_match(l, note); },
                                    20s, before);
    ASSERT_TRUE(noted) << "no line about the lost lines";
    std::smatch m;
    std::regex_match(reader.Lines()[*noted], m, note);
    EXPECT_GT(std::stoll(m[1].str()), 0);
    std::cout << reader.Lines()[*noted] << "\n";

    // Every line the reader got is one the merchant writes, whole.
    const std::regex whole(
        R"(|\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d|Přijata data od 127\.0\.0\.1, Délka: \d+ bajtů|\*\*\* .*|   .*|[A-Z].*|--- KONEC SPOJENÍ ---)");
    for (std::size_t i = before; i < reader.Lines().size(); ++i)
        ASSERT_TRUE(std::regex_match(reader.Lines()[i], whole)) << i << ": " << reader.Lines()[i];

    // Writing has resumed: a new datagram's arrival line comes through.
    const std::string last = "01000000";
    ::sendto(sender, last.data(), last.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    ::close(sender);
    EXPECT_TRUE(reader.WaitForLine("Přijata data od 127.0.0.1, Délka: 8 bajtů", 20s, *noted));
    EXPECT_EQ(merchant.Terminate(), 0);
    EXPECT_EQ(reader.WaitExit(10s), 0);
    EXPECT_EQ(IntegrityCheck(book), "ok");
}

} // namespace
} // namespace velkor::test
