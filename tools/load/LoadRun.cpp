// The run's loop. Every socket is a TNMUDP on one PollEventLoop; what is due (customers to
// start, key frames, datagrams without reply) is sent between polls, so no thread is needed.
#include "load/LoadRun.h"

#include "base/Cp1250.h"
#include "base/Exception.h"
#include "base/Stream.h"
#include "common/OrderText.h"
#include "customer/Customer.h"
#include "gateway/Gateway.h"
#include "hash/StringFormat.h"
#include "load/Stats.h"
#include "net/NMUDP.h"
#include "net/PollEventLoop.h"
#include "protocol/Komunikace.h"
#include "rsa/KeyGen.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>

namespace velkor::load {
namespace {

using Clock = std::chrono::steady_clock;
using velkor::peer::TCustomer;
using velkor::peer::TCustomerSettings;
using velkor::peer::TGateway;
using velkor::peer::TGatewaySettings;

// Fault keeps only the first ten fault texts in the result; later ones are dropped.
constexpr std::size_t kMaxFaultsKept = 10;
// Sets the spacing of the RSS series stored in the result. The progress line reads RSS separately,
// once a second.
constexpr auto kRssEvery = std::chrono::seconds(30);
// After the last send: how long key replies and the merchant's log lines may still come.
constexpr auto kReplyGrace = std::chrono::seconds(3);
// The end condition waits until the merchant's arrival count has been unchanged for 1.5 s.
// kLogGrace stops that wait 20 s after the sends are over.
constexpr auto kLogQuiet = std::chrono::milliseconds(1500);
constexpr auto kLogGrace = std::chrono::seconds(20);

// Converts any duration to floating-point seconds, for example 1500 ms to 1.5.
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One bound UDP socket on the shared loop; it is also the transport its peer sends through.
class TLane final : public ITransport {
public:
    using TReceive = std::function<void(const Bytes& frame, const std::string& fromIP)>;

    // Binds one socket to the given address and port, with receive handling done through the loop.
    // A bound port other than the one asked for is treated as a failed bind, so every lane needs a
    // fixed, free port.
    TLane(PollEventLoop& loop, const std::string& address, int port, TReceive onReceive)
        : FUdp(nullptr, loop) {
        in_addr local{};
        ::inet_pton(AF_INET, address.c_str(), &local);
        FUdp.SetLocalAddress(local.s_addr);
        FUdp.SetLocalPort(port);
        if (FUdp.BoundPort() != port)
            throw Exception("UDP port " + std::to_string(port) + " of " + address +
                            " cannot be bound: is another program listening on it?");
        FUdp.OnDataReceived = [this, onReceive = std::move(onReceive)](TComponent*, int numberBytes,
                                                                       const std::string& fromIP) {
            // A negative count is a failed receive. It is dropped without calling onReceive.
            if (numberBytes < 0) return;
            TMemoryStream stream;
            FUdp.ReadIntoStream(&stream);
            // The frame is sized to the announced count, then trimmed to what the stream actually
            // yielded.
            Bytes frame(static_cast<std::size_t>(numberBytes), '\0');
            frame.resize(static_cast<std::size_t>(stream.Read(frame.data(), numberBytes)));
            onReceive(frame, fromIP);
        };
    }

    // Host and port are set on every call because one lane sends to several merchants. Sent is
    // only incremented when SendFromStream returns, so a throwing send is not counted here.
    void Send(const std::string& host, int port, const Bytes& data) override {
        FUdp.SetRemoteHost(host);
        FUdp.SetRemotePort(port);
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
        FUdp.SendFromStream(&stream);
        ++Sent;
    }

    long Sent = 0;

private:
    TNMUDP FUdp;
};

// Returns -1 for a frame whose header is not a number, so the lane callbacks can compare types
// without catching.
int FrameType(const Bytes& frame) {
    try {
        return HeaderNumber(frame, 1, 2);
    } catch (const Exception&) {
        return -1;
    }
}

// Tracks one customer under test. KeySent is stamped when Start is called, KeyReply at its first
// 0x60, and Credited when the gateway credits its payment text.
struct TCustomerRun {
    std::string Address, Merchant;
    // The text is unique per customer because it contains the customer's address. GatewayReceive
    // relies on this to find which customer a credit belongs to.
    Bytes PaymentText; // names the customer to the gateway's lane
    std::unique_ptr<TLane> Lane;
    std::unique_ptr<TCustomer> Customer;
    std::optional<Clock::time_point> KeySent, KeyReply, Credited;
};

// LastSaid holds the gateway's latest log line, so GatewayReceive can tell a credit from an error
// verdict after a 0x09 is sent.
struct TGatewayLane {
    std::unique_ptr<TGateway> Gateway;
    std::string LastSaid;
};

struct TKeySender {
    std::string Address;
    std::unique_ptr<TLane> Lane;
    // The queue is first in, first out. Each 0x60 that arrives is paired with the oldest send time
    // still waiting.
    std::deque<Clock::time_point> Waiting; // 0x63 sent, no 0x60 yet
};

// Settings and the progress callback are held by reference, so both must outlive Run.
class TRun {
public:
    TRun(const TLoadSettings& settings,
         const std::function<void(const std::string&, bool)>& progress)
        : FSettings(settings), FProgress(progress) {}

    TLoadResult Run();

private:
    void Prepare();
    void Fault(const std::string& text) {
        if (FResult.Faults.size() < kMaxFaultsKept) FResult.Faults.push_back(text);
    }
    void SendDue(Clock::time_point now);
    void GatewayReceive(const Bytes& frame, const std::string& fromIP);
    bool CustomersSettled() const;
    bool SendsOver() const;
    std::string ProgressLine(Clock::time_point now) const;
    void SampleRss(Clock::time_point now);

    const TLoadSettings& FSettings;
    const std::function<void(const std::string&, bool)>& FProgress;
    TLoadResult FResult;
    PollEventLoop FLoop;
    std::unique_ptr<TMerchantLog> FLog;
    std::unique_ptr<TLane> FGatewayLane;
    // Entries are created on a merchant's first datagram and are never removed during the run.
    std::map<std::string, TGatewayLane> FGateways; // by the merchant's sending address
    TKeyPair FGatewayKeys;
    std::vector<TCustomerRun> FCustomers;
    std::vector<TKeySender> FKeySenders;
    Bytes FKeyFrame;
    std::unique_ptr<TLane> FNoReplyLane;
    Bytes FNoReplyFrame;
    // Holds the number of key frames planned for the run; zero turns the key stream off.
    long FKeysTotal = 0;

    Clock::time_point FStart;
    bool FCustomersStarted = false;
    std::optional<Clock::time_point> FNextRss;
    Clock::time_point FNextRssRead;
    // A value of -1 means not read yet, or not readable. The progress line then leaves RSS out and
    // no sample is stored.
    long FLastRssKb = -1;
};

void TRun::Prepare() {
    if (!FSettings.LogPath.empty()) FLog = std::make_unique<TMerchantLog>(FSettings.LogPath);

    std::vector<std::string> taken = FSettings.Merchants;
    taken.push_back(FSettings.GatewayAddress);

    // The gateway's pair is made before the customers, because every customer's settings carry its
    // public key.
    FGatewayKeys = MakeKeyPair(TKeyBits::kb0512);
    FGatewayLane = std::make_unique<TLane>(
        FLoop, FSettings.GatewayAddress, FSettings.GatewayPort,
        [this](const Bytes& frame, const std::string& from) { GatewayReceive(frame, from); });

    TCustomerSettings base;
    base.MerchantPort = FSettings.MerchantPort;
    base.GatewayPublicKey = FGatewayKeys.PublicKey;
    base.Order = FSettings.OrderLines.empty() ? velkor::peer::OrderFromLines({"A;2;300", "B;10;50"})
                                              : velkor::peer::OrderFromLines(FSettings.OrderLines);
    std::vector<std::string> addresses = AddressesFrom(kFirstCustomer, FSettings.Customers, taken);
    // FCustomers is sized once, before any lane is built, and never resized afterwards. The &c
    // captured by each customer's lane and callback depends on that, since growing the vector
    // would move its elements.
    FCustomers.resize(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        TCustomerRun& c = FCustomers[i];
        c.Address = addresses[i];
        // Merchants are assigned round-robin. With five customers and two merchants, customers go
        // to merchants 0, 1, 0, 1, 0.
        c.Merchant = FSettings.Merchants[i % FSettings.Merchants.size()];
        c.PaymentText = "velkor-load " + c.Address;
        c.Lane = std::make_unique<TLane>(FLoop, c.Address, FSettings.CustomerPort,
                                         [this, &c](const Bytes& frame, const std::string& from) {
                                             // Only the first 0x60 is timed. The frame goes to the
                                             // customer in every case.
                                             if (FrameType(frame) == mtKeyReply && !c.KeyReply)
                                                 c.KeyReply = Clock::now();
                                             c.Customer->Receive(frame, from);
                                         });
        TCustomerSettings s = base;
        s.MerchantHost = c.Merchant;
        s.PaymentText = c.PaymentText;
        c.Customer = std::make_unique<TCustomer>(MakeKeyPair(TKeyBits::kb0512), std::move(s),
                                                 *c.Lane, [this, &c](const std::string& t) {
                                                     // Only customer lines that begin with "***" are
                                                     // recorded as faults; all other lines are ignored.
                                                     if (t.rfind("***", 0) == 0)
                                                         Fault("customer " + c.Address + ": " + t);
                                                 });
    }

    if (FSettings.KeyRate > 0) {
        // The total is rate times duration, rounded. For example, 12.5 frames a second for 10 s
        // gives 125 frames.
        FKeysTotal = std::lround(FSettings.KeyRate * Seconds(FSettings.KeysFor));
        // The merchant keeps whatever key a 0x63 brings; one pair serves every sender.
        FKeyFrame =
            MakeFrame(mtCustomerKey, ToFormat(MakeKeyPair(TKeyBits::kb0512).PublicKey, fmtHEX));
        std::vector<std::string> keyAddresses =
            AddressesFrom(kFirstKeySender, FSettings.KeyAddresses, taken);
        // Sized once, like FCustomers, because each key sender's callback captures &k.
        FKeySenders.resize(keyAddresses.size());
        for (std::size_t i = 0; i < keyAddresses.size(); ++i) {
            TKeySender& k = FKeySenders[i];
            k.Address = keyAddresses[i];
            k.Lane = std::make_unique<TLane>(
                FLoop, k.Address, FSettings.CustomerPort,
                [this, &k](const Bytes& frame, const std::string&) {
                    if (FrameType(frame) != mtKeyReply || k.Waiting.empty()) return;
                    FResult.StreamKeyReply.push_back(Seconds(Clock::now() - k.Waiting.front()));
                    k.Waiting.pop_front();
                });
        }
    }
    if (FSettings.NoReply > 0) {
        // Type 0x01, which the merchant logs on arrival and otherwise leaves alone.
        FNoReplyFrame = MakeFrame(0x01, Bytes(122, 'A'));
        FNoReplyLane = std::make_unique<TLane>(FLoop, kNoReplySender, FSettings.CustomerPort,
                                               [](const Bytes&, const std::string&) {});
    }
}

// Matches a gateway verdict to the customer it credits.
void TRun::GatewayReceive(const Bytes& frame, const std::string& fromIP) {
    auto it = FGateways.find(fromIP);
    if (it == FGateways.end()) {
        // A lane of its own for each merchant: the gateway's messages name no order, so one
        // gateway serves one merchant's exchange at a time.
        TGatewaySettings s;
        s.MerchantPort = FSettings.MerchantPort;
        // The identity is built as the merchant builds its own: name, company ID and tax ID, each
        // in CP1250, separated by single blanks.
        s.Identity = velkor::peer::ToCp1250(FSettings.Name, "--name") + " " +
                     velkor::peer::ToCp1250(FSettings.CompanyId, "--id") + " " +
                     velkor::peer::ToCp1250(FSettings.TaxId, "--tax-id");
        it = FGateways.emplace(fromIP, TGatewayLane{}).first;
        TGatewayLane& lane = it->second;
        // Every merchant's gateway gets a copy of the one gateway key pair, and all of them send
        // through the single gateway lane.
        lane.Gateway = std::make_unique<TGateway>(
            TKeyPair{FGatewayKeys.PublicKey, FGatewayKeys.PrivateKey}, std::move(s), *FGatewayLane,
            [this, &lane, fromIP](const std::string& t) {
                lane.LastSaid = t;
                if (t.rfind("***", 0) == 0) Fault("gateway for " + fromIP + ": " + t);
            });
    }
    TGatewayLane& lane = it->second;
    // The count and payment text are saved before Receive, because Answer clears the payment text
    // when the verdict is sent.
    const int answers = lane.Gateway->Answers();
    const Bytes payment = lane.Gateway->PaymentText();
    lane.Gateway->Receive(frame, fromIP);
    // An unchanged count means no verdict went out. A last line without ": credited " means the
    // verdict was an error text.
    if (lane.Gateway->Answers() == answers) return;
    if (lane.LastSaid.find(": credited ") == std::string::npos) return;
    for (TCustomerRun& c : FCustomers)
        if (c.PaymentText == payment && !c.Credited) {
            c.Credited = Clock::now();
            FResult.LastCredit = Seconds(*c.Credited - FStart);
        }
}

// All customers start together, at the first call after CustomersAfter has elapsed. Each
// customer's KeySent is stamped just before its Start.
void TRun::SendDue(Clock::time_point now) {
    const double t = Seconds(now - FStart);
    if (!FCustomersStarted && now >= FStart + FSettings.CustomersAfter) {
        FCustomersStarted = true;
        FResult.FirstStart = t;
        for (TCustomerRun& c : FCustomers) {
            c.KeySent = Clock::now();
            c.Customer->Start();
        }
    }
    if (FKeysTotal > 0) {
        // Frame n, counting from 0, is due at n/KeyRate seconds. For example, at rate 10 and t =
        // 0.35, due is 4, so frames 0 to 3 go out. Senders and merchants are both chosen
        // round-robin by frame index.
        long due = std::min<long>(FKeysTotal, static_cast<long>(t * FSettings.KeyRate) + 1);
        for (; FResult.StreamSent < due; ++FResult.StreamSent) {
            TKeySender& k =
                FKeySenders[static_cast<std::size_t>(FResult.StreamSent) % FKeySenders.size()];
            const std::string& merchant =
                FSettings.Merchants[static_cast<std::size_t>(FResult.StreamSent) %
                                    FSettings.Merchants.size()];
            try {
                k.Lane->Send(merchant, FSettings.MerchantPort, FKeyFrame);
                // Only a send that returned waits for a reply, so a failed send is never paired
                // with a 0x60.
                k.Waiting.push_back(Clock::now());
            } catch (const Exception& e) {
                ++FResult.SendFaults;
                Fault("key frame from " + k.Address + ": " + Cp1250ToUtf8(e.Message()));
            }
        }
    }
    if (FSettings.NoReply > 0) {
        // Uses the same schedule as the key frames, but at NoReplyRate and capped at NoReply
        // datagrams.
        long due =
            std::min<long>(FSettings.NoReply, static_cast<long>(t * FSettings.NoReplyRate) + 1);
        for (; FResult.NoReplySent < due; ++FResult.NoReplySent) {
            const std::string& merchant =
                FSettings.Merchants[static_cast<std::size_t>(FResult.NoReplySent) %
                                    FSettings.Merchants.size()];
            try {
                FNoReplyLane->Send(merchant, FSettings.MerchantPort, FNoReplyFrame);
            } catch (const Exception& e) {
                ++FResult.SendFaults;
                Fault("datagram without reply: " + Cp1250ToUtf8(e.Message()));
            }
        }
    }
}

bool TRun::CustomersSettled() const {
    // Before the customers start, the run is settled only when there are no customers. After the
    // start, each customer must be credited, answered with an error, or failed.
    if (!FCustomersStarted) return FCustomers.empty();
    return std::all_of(FCustomers.begin(), FCustomers.end(), [](const TCustomerRun& c) {
        using TStage = TCustomer::TStage;
        return c.Credited || c.Customer->Stage() == TStage::Answered ||
               c.Customer->Stage() == TStage::Failed;
    });
}

bool TRun::SendsOver() const {
    return FResult.StreamSent >= FKeysTotal && FResult.NoReplySent >= FSettings.NoReply;
}

// Only the parts of the run that are active add a piece to the line.
std::string TRun::ProgressLine(Clock::time_point now) const {
    int credited = 0, keyReplies = 0;
    for (const TCustomerRun& c : FCustomers) {
        credited += c.Credited ? 1 : 0;
        keyReplies += c.KeyReply ? 1 : 0;
    }
    char text[256];
    std::string line;
    std::snprintf(text, sizeof text, "velkor-load: %.0f s", Seconds(now - FStart));
    line += text;
    if (!FCustomers.empty()) {
        std::snprintf(text, sizeof text, ", credited %d/%zu (key replies %d)", credited,
                      FCustomers.size(), keyReplies);
        line += text;
    }
    if (FKeysTotal > 0) {
        std::snprintf(text, sizeof text, ", key frames %ld/%ld (answered %zu)", FResult.StreamSent,
                      FKeysTotal, FResult.StreamKeyReply.size());
        line += text;
    }
    if (FSettings.NoReply > 0) {
        std::snprintf(text, sizeof text, ", no-reply %ld/%d", FResult.NoReplySent,
                      FSettings.NoReply);
        line += text;
    }
    if (FLog) {
        std::snprintf(text, sizeof text, ", merchant handled %ld", FLog->Counts().Arrived);
        line += text;
    }
    if (FLastRssKb >= 0) {
        std::snprintf(text, sizeof text, ", RSS %.1f MB", FLastRssKb / 1024.0);
        line += text;
    }
    return line;
}

void TRun::SampleRss(Clock::time_point now) {
    if (FSettings.Pid <= 0) return;
    // RSS is read for the progress line at most once a second.
    if (now >= FNextRssRead) {
        // For the progress line, once a second.
        FLastRssKb = VmRssKb(FSettings.Pid);
        FNextRssRead = now + std::chrono::seconds(1);
    }
    if (FNextRss && now < *FNextRss) return;
    if (FLastRssKb >= 0) FResult.Rss.push_back({Seconds(now - FStart), FLastRssKb});
    // The first call stores a sample immediately. Later samples are spaced exactly 30 s from the
    // previous due time, not from the call time, so late calls do not shift the series. A failed
    // read skips its sample but the schedule still advances.
    FNextRss = (FNextRss ? *FNextRss : now) + kRssEvery;
}

TLoadResult TRun::Run() {
    Prepare();
    FResult.Customers = static_cast<int>(FCustomers.size());

    // A merchant that writes into our pipe is started with it: wait for its banner.
    if (FLog && FLog->IsPipe()) {
        // Waits up to 30 s for the merchant's banner, processing events meanwhile. The run's clock
        // starts only after this wait.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
        while (!FLog->Counts().Ready && Clock::now() < until) {
            FLog->Poll();
            FLoop.ProcessEventsFor(std::chrono::milliseconds(20));
        }
    }

    FStart = Clock::now();
    const Clock::time_point deadline = FStart + FSettings.Timeout;
    SampleRss(FStart);
    Clock::time_point nextProgress = FStart;
    std::optional<Clock::time_point> sendsOverAt;
    std::optional<Clock::time_point> logQuietSince;
    // The -1 start makes the first check always record a change, so logQuietSince is set before it
    // is read.
    long logSeen = -1;
    for (;;) {
        Clock::time_point now = Clock::now();
        SendDue(now);
        if (FLog) FLog->Poll();
        SampleRss(now);
        if (now >= nextProgress) {
            FProgress(ProgressLine(now), false);
            nextProgress = now + std::chrono::milliseconds(250);
        }
        // The progress line is already shown for this turn before the time limit ends the run.
        if (now >= deadline) {
            FResult.TimedOut = true;
            break;
        }
        if (CustomersSettled() && SendsOver()) {
            if (!sendsOverAt) sendsOverAt = now;
            bool repliesIn = std::all_of(FKeySenders.begin(), FKeySenders.end(),
                                         [](const TKeySender& k) { return k.Waiting.empty(); });
            // Replies are over when every sender has nothing waiting, or 3 s after the sends
            // ended, whichever comes first.
            bool repliesOver = repliesIn || now - *sendsOverAt >= kReplyGrace;
            bool logOver = true;
            if (FLog) {
                // Until the merchant's log has been still for a while: the datagrams already
                // in its socket are handled by then.
                long arrived = FLog->Counts().Arrived;
                if (arrived != logSeen) {
                    logSeen = arrived;
                    logQuietSince = now;
                }
                // The log is over when it has been still for 1.5 s and holds at least as many
                // credits as customers counted as credited, or 20 s after the sends ended.
                logOver = (now - *logQuietSince >= kLogQuiet &&
                           FLog->Counts().Credits >= FResult.Credited) ||
                          now - *sendsOverAt >= kLogGrace;
            }
            if (repliesOver && logOver) break;
        }
        // Sleep until the next send is due, at most 20 ms, at least 1 ms.
        double wait = 0.02;
        const double t = Seconds(now - FStart);
        // The next frame is due at StreamSent/KeyRate seconds. At rate 10, with 7 frames sent and
        // t = 0.69, the wait is 0.01 s, which is 10 ms. A negative wait is raised to 1 ms below.
        if (FResult.StreamSent < FKeysTotal)
            wait = std::min(wait, (FResult.StreamSent / FSettings.KeyRate) - t);
        if (FResult.NoReplySent < FSettings.NoReply)
            wait = std::min(wait, (FResult.NoReplySent / FSettings.NoReplyRate) - t);
        if (!FCustomersStarted) wait = std::min(wait, Seconds(FSettings.CustomersAfter) - t);
        FLoop.ProcessEventsFor(
            std::chrono::milliseconds(std::max(1L, std::lround(std::ceil(wait * 1000)))));
        // Count the customers' credits as they come, for the end condition above.
        int credited = 0;
        for (const TCustomerRun& c : FCustomers)
            credited += c.Credited && c.Customer->Stage() != TCustomer::TStage::Answered;
        FResult.Credited = credited;
    }

    const Clock::time_point end = Clock::now();
    FResult.Seconds = Seconds(end - FStart);
    // A final RSS sample is taken at the end, so the result's last sample is the "after" figure in
    // the table.
    if (FSettings.Pid > 0) {
        long kb = VmRssKb(FSettings.Pid);
        if (kb >= 0) FResult.Rss.push_back({FResult.Seconds, kb});
    }
    FProgress(ProgressLine(end), true);

    // The credits are recounted from scratch for the result, using the same rule as inside the
    // loop.
    FResult.Credited = 0;
    for (TCustomerRun& c : FCustomers) {
        if (c.KeySent && c.KeyReply)
            FResult.CustomerKeyReply.push_back(Seconds(*c.KeyReply - *c.KeySent));
        // An answered customer counts as refused and adds a fault, even if the gateway also
        // credited it.
        if (c.Customer->Stage() == TCustomer::TStage::Answered) {
            ++FResult.Refused;
            Fault("customer " + c.Address + ": the merchant sent the error \"" +
                  Cp1250ToUtf8(c.Customer->ErrorText()) + "\"");
        } else if (c.Credited) {
            ++FResult.Credited;
            FResult.ExchangeSeconds.push_back(Seconds(*c.Credited - *c.KeySent));
        }
        // Lane counts exclude sends that threw.
        FResult.SentByCustomers += c.Lane->Sent;
    }
    FResult.SentByGateway = FGatewayLane->Sent;
    if (FLog) FResult.Log = FLog->Counts();
    return FResult;
}

// Figures under 10 s get three decimals and the rest one. For example, 2.5 gives "2.500 s" and
// 12.34 gives "12.3 s".
std::string Figure(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.3f s" : "%.1f s", seconds);
    return text;
}

} // namespace

// Finds the VmRSS line in /proc/<pid>/status. stol skips the blanks after the label and stops at "
// kB", so the value is in kB. Returns -1 when the file or the line is absent.
long VmRssKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TLoadResult RunLoad(const TLoadSettings& settings,
                    const std::function<void(const std::string&, bool)>& progress) {
    // Each call builds a fresh TRun, so no state carries over from one run to the next.
    TRun run(settings, progress);
    return run.Run();
}

std::string ResultTable(const TLoadSettings& settings, const TLoadResult& r) {
    std::string table;
    char text[512];
    // Pads each row's name to 26 columns, so the values line up.
    auto row = [&](const char* name, const std::string& value) {
        std::snprintf(text, sizeof text, "%-26s %s\n", name, value.c_str());
        table += text;
    };
    auto summary = [](const std::vector<double>& values, bool p95) -> std::string {
        std::optional<TSummary> s = Summarize(values);
        if (!s) return "none";
        std::string v = "median " + Figure(s->Median);
        if (p95) v += ", p95 " + Figure(s->P95);
        return v + ", max " + Figure(s->Max);
    };

    std::string merchants;
    for (const std::string& m : settings.Merchants)
        merchants +=
            (merchants.empty() ? "" : ", ") + m + ":" + std::to_string(settings.MerchantPort);
    row("merchants", merchants);
    row("run time", Figure(r.Seconds) + (r.TimedOut ? " (time limit reached)" : ""));
    if (r.Customers > 0) {
        std::string credited = std::to_string(r.Credited) + " of " + std::to_string(r.Customers);
        if (r.Refused > 0) credited += " (" + std::to_string(r.Refused) + " told an error)";
        row("customers credited", credited);
        row("exchange time", summary(r.ExchangeSeconds, true));
        if (r.Credited > 0) {
            // Gives the span from the customers' start to the last credit. For example, 100
            // credits over 50 s gives 120 exchanges a minute.
            double span = r.LastCredit - r.FirstStart;
            std::snprintf(text, sizeof text, "%s from the first 0x63 to the last credit",
                          Figure(span).c_str());
            std::string v = text;
            if (span > 0) {
                std::snprintf(text, sizeof text, " (%.1f exchanges a minute)",
                              r.Credited * 60 / span);
                v += text;
            }
            row("all exchanges", v);
        }
        row("key reply, customers", summary(r.CustomerKeyReply, false) + " (" +
                                        std::to_string(r.CustomerKeyReply.size()) + " of " +
                                        std::to_string(r.Customers) + ")");
    }
    if (r.StreamSent > 0)
        row("key reply, key frames", summary(r.StreamKeyReply, false) + " (" +
                                         std::to_string(r.StreamKeyReply.size()) + " of " +
                                         std::to_string(r.StreamSent) + " answered)");
    // StreamSent and NoReplySent advance even for sends that threw, so the total includes those,
    // and they also appear as the failed count.
    long sent = r.SentByCustomers + r.SentByGateway + r.StreamSent + r.NoReplySent;
    std::snprintf(text, sizeof text,
                  "%ld (customers %ld, gateway %ld, key frames %ld, no reply %ld)%s", sent,
                  r.SentByCustomers, r.SentByGateway, r.StreamSent, r.NoReplySent,
                  r.SendFaults ? (", " + std::to_string(r.SendFaults) + " failed").c_str() : "");
    row("datagrams sent", text);
    if (r.Log) {
        const TLogCounts& log = *r.Log;
        long handled = log.Arrived + log.FailedReceives;
        std::string v = std::to_string(handled) + " (arrival lines in the merchant's log)";
        if (r.NoReplySent > 0) {
            auto it = log.Arrivals.find(kNoReplySender);
            long n = it == log.Arrivals.end() ? 0 : it->second;
            // Counts the arrival lines the merchant logged from the no-reply sender's address, as
            // a share of the datagrams sent from it.
            std::snprintf(text, sizeof text, "; no reply: %ld of %ld (%.1f%%)", n, r.NoReplySent,
                          100.0 * n / r.NoReplySent);
            v += text;
        }
        row("datagrams handled", v);
        row("datagrams dropped", std::to_string(log.Dropped) + " (in " +
                                     std::to_string(log.DropLines) + " drop lines of the log)");
        row("credits in the log", std::to_string(log.Credits));
    } else {
        row("datagrams handled", "unknown (give the merchant's log with --log)");
    }
    if (!r.Rss.empty()) {
        // Before is the first sample and after the last. With samples at 0, 30, 60 and 75 s, only
        // the 30 s and 60 s samples are listed in between.
        const long before = r.Rss.front().Kb, after = r.Rss.back().Kb;
        std::snprintf(text, sizeof text, "before %.1f MB, after %.1f MB (%+.1f MB)",
                      before / 1024.0, after / 1024.0, (after - before) / 1024.0);
        std::string v = text;
        if (r.Rss.size() > 2) {
            v += "; at";
            for (std::size_t i = 1; i + 1 < r.Rss.size(); ++i) {
                std::snprintf(text, sizeof text, "%s %.0f s %.1f MB", i > 1 ? "," : "",
                              r.Rss[i].Seconds, r.Rss[i].Kb / 1024.0);
                v += text;
            }
        }
        row("merchant RSS", v);
    }
    return table;
}

} // namespace velkor::load
