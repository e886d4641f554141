// velkor-load against the real merchant, run as people run it: the merchant headless with its
// standard output in a file, velkor-load reading that file and the merchant's memory.
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

const char* const kMerchantBin = VELKOR_MERCHANT_BIN;
const char* const kLoadBin = VELKOR_LOAD_BIN;

class LoadProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::string taken = FixedPortsTaken();
        if (!taken.empty()) GTEST_FAIL() << taken;
        // The shell gives the merchant its log file and becomes the merchant (exec), so the
        // child's pid is the merchant's. Without a display the merchant goes offscreen itself.
        FMerchant = std::make_unique<ChildProcess>(
            "merchant",
            std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" >\"$1\"", kMerchantBin,
                                     FLogPath},
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (TempDir::Read(FLogPath).find("   Hotovo , doba generování: ") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "no start-up banner";
            std::this_thread::sleep_for(50ms);
        }
        // A datagram the merchant logs and leaves alone shows its event loop running.
        int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sender, 0);
        const sockaddr_in to = LoopbackAddress(2004);
        const std::string marker = "010002AB";
        while (TempDir::Read(FLogPath).find("Přijata data od 127.0.0.1, Délka: 8 bajtů") ==
               std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "no datagram handled";
            ::sendto(sender, marker.data(), marker.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(100ms);
        }
        ::close(sender);
    }

    void TearDown() override {
        if (HasFailure() || std::getenv("VELKOR_E2E_SHOW")) {
            if (FLoad) std::cout << FLoad->Transcript();
            std::cout << "--- merchant's log ---\n" << TempDir::Read(FLogPath);
        }
        FLoad.reset();
        if (FMerchant) {
            EXPECT_EQ(FMerchant->Terminate(), 0);
        }
    }

    // Runs velkor-load to its end; its exit status.
    std::optional<int> Load(std::vector<std::string> args, std::chrono::seconds timeout) {
        args.insert(args.begin(), kLoadBin);
        for (std::string extra : {"--log", FLogPath.c_str()}) args.push_back(extra);
        args.push_back("--pid");
        args.push_back(std::to_string(FMerchant->Pid()));
        FLoad = std::make_unique<ChildProcess>("velkor-load", std::move(args));
        return FLoad->WaitExit(timeout);
    }

    // The value of one row of the table.
    std::string Row(const std::string& name) const {
        for (const std::string& line : FLoad->Lines())
            if (line.rfind(name + " ", 0) == 0) {
                std::size_t value = line.find_first_not_of(' ', name.size());
                return value == std::string::npos ? "" : line.substr(value);
            }
        return "(no row " + name + ")";
    }

    TempDir dir;
    std::string FLogPath = dir.File("merchant.log");
    std::unique_ptr<ChildProcess> FMerchant;
    std::unique_ptr<ChildProcess> FLoad;
};

TEST_F(LoadProgram, ThreeCustomersAreAllCreditedAndTheTableAddsUp) {
    ASSERT_EQ(Load({"--customers", "3", "--keys-rate", "2", "--keys-from", "2", "--keys-for", "2",
                    "--no-reply", "200", "--no-reply-rate", "1000"},
                   90s),
              0);
    EXPECT_EQ(Row("customers credited"), "3 of 3");
    EXPECT_EQ(Row("credits in the log"), "3");
    // Three datagrams from each customer, two from the gateway for each exchange.
    EXPECT_EQ(Row("datagrams sent"), "219 (customers 9, gateway 6, key frames 4, no reply 200)");
    EXPECT_EQ(Row("datagrams handled"),
              "219 (arrival lines in the merchant's log); no reply: 200 of 200 (100.0%)");
    EXPECT_EQ(Row("datagrams dropped"), "0 (in 0 drop lines of the log)");
    EXPECT_EQ(Row("exchange time").rfind("median ", 0), 0u) << Row("exchange time");
    EXPECT_NE(Row("exchange time").find(", p95 "), std::string::npos);
    EXPECT_NE(Row("key reply, customers").find("(3 of 3)"), std::string::npos);
    // Every key frame is answered, none sooner than the merchant's second.
    const std::string keys = Row("key reply, key frames");
    EXPECT_NE(keys.find("(4 of 4 answered)"), std::string::npos) << keys;
    ASSERT_EQ(keys.rfind("median ", 0), 0u) << keys;
    EXPECT_GE(std::stod(keys.substr(7)), 0.99) << keys;
    EXPECT_EQ(Row("merchant RSS").rfind("before ", 0), 0u) << Row("merchant RSS");
    EXPECT_EQ(FLoad->ErrorOutput().find("***"), std::string::npos) << FLoad->ErrorOutput();
}

TEST_F(LoadProgram, ACustomerThatIsNotCreditedMakesTheRunFail) {
    // A gateway that expects another merchant refuses the identity: the merchant tells the
    // customer so, and the run ends with status 1.
    ASSERT_EQ(Load({"--customers", "1", "--name", "Jiná firma s.r.o."}, 60s), 1);
    EXPECT_EQ(Row("customers credited"), "0 of 1 (1 told an error)");
    EXPECT_EQ(Row("credits in the log"), "0");
    EXPECT_NE(FLoad->ErrorOutput().find("Identita obchodníka nesouhlasí"), std::string::npos)
        << FLoad->ErrorOutput();
}

TEST_F(LoadProgram, RefusesATargetOutsideLoopbackBeforeSendingAnything) {
    ASSERT_EQ(Load({"--merchant", "192.0.2.1", "--customers", "1"}, 10s), 2);
    EXPECT_NE(FLoad->ErrorOutput().find("velkor-load: --merchant: '192.0.2.1' is not a loopback "
                                        "address; velkor-load sends only to 127.0.0.0/8"),
              std::string::npos)
        << FLoad->ErrorOutput();
    EXPECT_TRUE(FLoad->Lines().empty());
    // The start-up marker's arrival is the only one.
    const std::string log = TempDir::Read(FLogPath);
    const std::string arrival = "Přijata data od";
    EXPECT_EQ(log.find(arrival, log.find(arrival) + 1), std::string::npos) << log;
}

} // namespace
} // namespace velkor::test
