// The outbox with the tests' clock: the two rules that time each datagram, the bounds and what
// they drop first, a send that fails, a host lookup that answers later or fails, and the
// withdrawal of a tag.
#include "Fakes.h"

#include "base/Cp1250.h"
#include "protocol/Outbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velkor {
namespace {

class OutboxTest : public ::testing::Test {
protected:
    OutboxTest() {
        outbox.SetFaultSink([this](const std::string& m) { faults.push_back(m); });
    }
    // Offsets from the start of the test at which each datagram left.
    std::vector<std::int64_t> Times() const {
        std::vector<std::int64_t> times;
        for (const auto& d : transport.Sent) times.push_back(d.SentAtMs - start);
        return times;
    }
    std::vector<Bytes> Data() const {
        std::vector<Bytes> data;
        for (const auto& d : transport.Sent) data.push_back(d.Data);
        return data;
    }
    void Run() { test::RunOutbox(outbox, clock); }
    // Lets the outbox do what falls due up to `offset`, then sets the clock there.
    void RunUntil(std::int64_t offset) {
        for (auto next = outbox.NextDueMs(); next && *next <= start + offset;
             next = outbox.NextDueMs()) {
            clock.Monotonic = std::max(clock.Monotonic, *next);
            outbox.SendDue();
        }
        clock.Monotonic = start + offset;
    }

    test::FakeClock clock;
    test::FakeTransport transport{clock};
    TOutbox outbox{clock, transport};
    std::vector<std::string> faults;
    const std::int64_t start = clock.Monotonic;
};

// --- the two timing rules -----------------------------------------------------------------

struct TimingCase {
    const char* Name;
    // Each handling begins at its offset and sends to the ports listed (host 10.0.0.1).
    std::vector<std::pair<std::int64_t, std::vector<int>>> Handlings;
    std::vector<std::int64_t> Expected; // when each datagram leaves, in order of leaving
};

class OutboxTiming : public OutboxTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(OutboxTiming, EachDatagramLeavesAtTheLaterOfItsTwoTimes) {
    int n = 0;
    for (const auto& [at, ports] : GetParam().Handlings) {
        RunUntil(at); // what was due before this handling has left
        outbox.BeginHandling();
        for (int port : ports) outbox.Add("10.0.0.1", port, "d" + std::to_string(n++));
    }
    Run();
    EXPECT_EQ(Times(), GetParam().Expected);
    EXPECT_EQ(outbox.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OutboxTiming,
    ::testing::Values(
        // The gateway's three replies: a second after the handling, then a second apart.
        TimingCase{"ThreeToOneDestination", {{0, {2003, 2003, 2003}}}, {1000, 2000, 3000}},
        // Two destinations do not wait for each other.
        TimingCase{"TwoDestinations", {{0, {2000, 2003}}}, {1000, 1000}},
        // A later handling's datagram waits its own second, even to an idle destination.
        TimingCase{"SecondHandlingWaitsItsSecond", {{0, {2000}}, {300, {2003}}}, {1000, 1300}},
        // ...and a second after the previous datagram to the same destination.
        TimingCase{"SpacingFromThePreviousSend", {{0, {2003}}, {500, {2003}}}, {1000, 2000}},
        TimingCase{"QueuedBehindAnEarlierHandling",
                   {{0, {2003, 2003, 2003}}, {100, {2003}}},
                   {1000, 2000, 3000, 4000}},
        // Long after the previous send, only the handling's second counts.
        TimingCase{"LongIdle", {{0, {2000}}, {5000, {2000}}}, {1000, 6000}}),
    [](const ::testing::TestParamInfo<TimingCase>& p) { return std::string(p.param.Name); });

TEST_F(OutboxTest, DatagramsToOneDestinationLeaveInTheOrderMade) {
    outbox.BeginHandling();
    outbox.Add("10.0.0.1", 2003, "a");
    clock.Monotonic += 10;
    outbox.BeginHandling();
    outbox.Add("10.0.0.2", 2000, "x");
    outbox.Add("10.0.0.1", 2003, "b");
    Run();
    EXPECT_EQ(Data(), (std::vector<Bytes>{"a", "x", "b"}));
    EXPECT_EQ(Times(), (std::vector<std::int64_t>{1000, 1010, 2000}));
}

TEST_F(OutboxTest, OnSentRunsWhenTheDatagramLeavesNotWhenQueued) {
    std::vector<std::int64_t> sentAt;
    outbox.BeginHandling();
    for (int i = 0; i < 2; ++i)
        outbox.Add("10.0.0.1", 2003, "g",
                   {TDatagramClass::Kept, 0, [&](const std::string& address) {
                        EXPECT_EQ(address, "10.0.0.1");
                        sentAt.push_back(clock.Monotonic - start);
                    }});
    EXPECT_TRUE(sentAt.empty());
    Run();
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{1000, 2000}));
}

// --- a send that fails --------------------------------------------------------------------

TEST_F(OutboxTest, SendFaultIsOneLineAndStopsTheRestOfItsHandling) {
    transport.FailFor["10.0.0.9"] = "Null Remote Address";
    outbox.BeginHandling();
    bool sent = false;
    for (int i = 0; i < 3; ++i)
        outbox.Add("10.0.0.9", 2003, "g",
                   {TDatagramClass::Kept, 0, [&](const std::string&) { sent = true; }});
    outbox.Add("10.0.0.1", 2000, "other");
    Run();
    EXPECT_EQ(faults,
              std::vector<std::string>{"Null Remote Address (adresa \"10.0.0.9\", port 2003)"});
    EXPECT_FALSE(sent);
    EXPECT_EQ(Data(), std::vector<Bytes>{"other"});
    EXPECT_EQ(outbox.Size(), 0u);
    // A later handling tries again, and says so again.
    outbox.BeginHandling();
    outbox.Add("10.0.0.9", 2003, "g");
    Run();
    EXPECT_EQ(faults.size(), 2u);
}

// --- host lookups -------------------------------------------------------------------------

TEST_F(OutboxTest, NameIsLookedUpWhileTheDatagramsWait) {
    transport.Names["gw.example"] = {true, "10.0.0.3", {}};
    outbox.BeginHandling();
    outbox.Add("gw.example", 2003, "a");
    outbox.Add("gw.example", 2003, "b");
    ASSERT_EQ(transport.PendingLookups.size(), 1u); // one lookup for the destination
    clock.Monotonic += 5000;
    outbox.SendDue();
    EXPECT_TRUE(transport.Sent.empty()); // held until the lookup answers
    EXPECT_FALSE(outbox.NextDueMs());
    transport.CompleteLookups();
    Run();
    ASSERT_EQ(transport.Sent.size(), 2u);
    EXPECT_EQ(transport.Sent[0].Host, "10.0.0.3");
    EXPECT_EQ(Times(), (std::vector<std::int64_t>{5000, 6000}));
}

TEST_F(OutboxTest, FailedLookupIsTheSendFaultOfItsHandling) {
    transport.Names["gw.example.invalid"] = {false, {}, "Host Lookup Canceled"};
    outbox.BeginHandling();
    outbox.Add("gw.example.invalid", 2003, "a");
    outbox.Add("gw.example.invalid", 2003, "b");
    transport.CompleteLookups();
    Run();
    EXPECT_EQ(faults, std::vector<std::string>{
                          "Host Lookup Canceled (adresa \"gw.example.invalid\", port 2003)"});
    EXPECT_TRUE(transport.Sent.empty());
    EXPECT_EQ(outbox.Size(), 0u);
}

TEST_F(OutboxTest, LookupThatAnswersAfterTheOutboxIsGoneIsIgnored) {
    transport.Names["gw.example"] = {true, "10.0.0.3", {}};
    {
        TOutbox shortLived(clock, transport);
        shortLived.Add("gw.example", 2003, "a");
    }
    transport.CompleteLookups();
    EXPECT_TRUE(transport.Sent.empty());
}

// --- withdrawal ---------------------------------------------------------------------------

TEST_F(OutboxTest, WithdrawnTagNeverLeaves) {
    outbox.BeginHandling();
    outbox.Add("10.0.0.1", 2003, "phase 1", {TDatagramClass::Kept, 1, {}});
    outbox.Add("10.0.0.1", 2003, "phase 2", {TDatagramClass::Kept, 2, {}});
    outbox.Withdraw(1);
    Run();
    EXPECT_EQ(Data(), std::vector<Bytes>{"phase 2"});
    EXPECT_EQ(Times(), std::vector<std::int64_t>{1000});
}

// --- bounds -------------------------------------------------------------------------------

TEST_F(OutboxTest, OneDestinationHoldsAtMost64AndKeyRepliesGoFirst) {
    outbox.BeginHandling();
    for (std::size_t i = 0; i < TOutbox::kMaxPerDestination; ++i)
        outbox.Add("10.0.0.1", 2000, "key" + std::to_string(i), {TDatagramClass::KeyReply, 0, {}});
    outbox.Add("10.0.0.1", 2000, "key-late", {TDatagramClass::KeyReply, 0, {}});
    EXPECT_EQ(outbox.Size("10.0.0.1", 2000), TOutbox::kMaxPerDestination);
    EXPECT_EQ(outbox.Dropped(), 1u);
    // A reply that matters more takes the place of the newest key reply.
    outbox.Add("10.0.0.1", 2000, "error", {TDatagramClass::Reply, 0, {}});
    outbox.Add("10.0.0.1", 2000, "kept", {TDatagramClass::Kept, 0, {}});
    EXPECT_EQ(outbox.Size("10.0.0.1", 2000), TOutbox::kMaxPerDestination);
    EXPECT_EQ(outbox.Dropped(), 3u);
    // Other destinations are not touched by one that is full.
    outbox.Add("10.0.0.2", 2000, "elsewhere", {TDatagramClass::KeyReply, 0, {}});
    EXPECT_EQ(outbox.Size("10.0.0.2", 2000), 1u);

    Run();
    std::vector<Bytes> data = Data();
    ASSERT_EQ(data.size(), TOutbox::kMaxPerDestination + 1);
    EXPECT_EQ(data[data.size() - 2], "error");
    EXPECT_EQ(data.back(), "kept");
    EXPECT_EQ(std::count(data.begin(), data.end(), "key61"), 1);
    EXPECT_EQ(std::count(data.begin(), data.end(), "key63"), 0); // made room for the error
    EXPECT_EQ(std::count(data.begin(), data.end(), "key62"), 0); // made room for the kept one
    EXPECT_EQ(std::count(data.begin(), data.end(), "key-late"), 0);
}

TEST_F(OutboxTest, KeptDatagramsPassTheDestinationBoundWhenNothingElseCanGo) {
    outbox.BeginHandling();
    for (std::size_t i = 0; i < TOutbox::kMaxPerDestination + 3; ++i)
        outbox.Add("10.0.0.1", 2003, "g", {TDatagramClass::Kept, 0, {}});
    EXPECT_EQ(outbox.Size(), TOutbox::kMaxPerDestination + 3);
    EXPECT_EQ(outbox.Dropped(), 0u);
    // A reply that is not kept is refused there.
    outbox.Add("10.0.0.1", 2003, "r", {TDatagramClass::Reply, 0, {}});
    EXPECT_EQ(outbox.Dropped(), 1u);
}

TEST_F(OutboxTest, WholeOutboxHoldsAtMostTenThousand) {
    outbox.BeginHandling();
    // 200 addresses, 50 key replies each: the total bound, not the destination's, is reached.
    for (std::size_t i = 0; i < TOutbox::kMaxDatagrams; ++i)
        outbox.Add("127.1.0." + std::to_string(i % 200 + 1), 2000, "k",
                   {TDatagramClass::KeyReply, 0, {}});
    EXPECT_EQ(outbox.Size(), TOutbox::kMaxDatagrams);
    outbox.Add("127.2.0.1", 2000, "k", {TDatagramClass::KeyReply, 0, {}});
    EXPECT_EQ(outbox.Size(), TOutbox::kMaxDatagrams);
    EXPECT_EQ(outbox.Dropped(), 1u);
    // The gateway's datagram still goes in: a key reply makes room.
    outbox.Add("127.0.0.1", 2003, "gateway", {TDatagramClass::Kept, 0, {}});
    EXPECT_EQ(outbox.Size(), TOutbox::kMaxDatagrams);
    EXPECT_EQ(outbox.Size("127.0.0.1", 2003), 1u);
    EXPECT_EQ(outbox.Dropped(), 2u);
}

TEST_F(OutboxTest, DropsAreReportedAtMostOnceASecond) {
    outbox.BeginHandling();
    for (std::size_t i = 0; i < TOutbox::kMaxPerDestination + 5; ++i)
        outbox.Add("10.0.0.1", 2000, "k", {TDatagramClass::KeyReply, 0, {}});
    outbox.SendDue(); // the first report is due at once
    const std::string report =
        Cz("Odchozí fronta je přeplněná, zahozeno datagramů: 5 (nad 64 k jedné adrese a portu: "
           "5, nad 10000 celkem: 0)");
    ASSERT_EQ(faults, std::vector<std::string>{report});
    for (int i = 0; i < 3; ++i)
        outbox.Add("10.0.0.1", 2000, "k", {TDatagramClass::KeyReply, 0, {}});
    clock.Monotonic += 999;
    outbox.SendDue();
    EXPECT_EQ(faults.size(), 1u);
    clock.Monotonic += 1;
    outbox.SendDue();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[1].find(Cz("zahozeno datagramů: 3 ")), std::string::npos);
    EXPECT_EQ(outbox.Dropped(), 8u);
}

} // namespace
} // namespace velkor
