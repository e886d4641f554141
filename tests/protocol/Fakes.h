// Stand-ins for the protocol's seams: a log that keeps its lines, settings with the window's
// defaults, a clock that moves only when a test steps it, a transport that records every
// datagram (and answers lookups when told), and RunOutbox, which steps the clock through the
// outbox until nothing waits.
#pragma once

#include "base/Clock.h"
#include "base/Cp1250.h"
#include "base/Exception.h"
#include "protocol/Outbox.h"
#include "protocol/Seams.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkor::test {

class FakeLog final : public ILog {
public:
    void Append(const Bytes& line) override { Lines.push_back(line); }
    void AppendSecret(const Bytes& line, std::size_t keyBytes) override {
        Secrets.emplace_back(line, keyBytes);
        Append(line);
    }
    std::vector<Bytes> Lines;
    // Every secret line with its key size, kept across datagrams.
    std::vector<std::pair<Bytes, std::size_t>> Secrets;
};

class FakeSettings final : public ISettings {
public:
    FakeSettings() {
        Fields[TSetting::GatewayAddress] = "127.0.0.1";
        Fields[TSetting::Postage] = "123";
        Fields[TSetting::Packing] = "85";
        Fields[TSetting::CompanyName] = Cz("Virtuální Kramtex a.s.");
        Fields[TSetting::CompanyId] = "12345678";
        Fields[TSetting::TaxId] = "987654321";
    }
    Bytes Text(TSetting field) override { return Fields[field]; }
    std::map<TSetting, Bytes> Fields;
};

// Its monotonic time moves only when a test steps it (RunOutbox steps it too).
class FakeClock final : public IClock {
public:
    TDateTimeParts Now() override { return {2026, 12, 6, 14, 5, 9, 0}; }
    TDateTimeParts UtcNow() override { return {2026, 12, 6, 13, 5, 9, 0}; }
    std::uint64_t PerformanceCounter() override { return 0; }
    std::int64_t MonotonicMilliseconds() override { return Monotonic; }
    std::int64_t Monotonic = 1000000;
};

struct Datagram {
    std::string Host; // the address it went to (a looked-up name's address)
    int Port = 0;
    Bytes Data;
    std::int64_t SentAtMs = 0; // the clock's monotonic time when it left
};

class FakeTransport final : public ITransport {
public:
    explicit FakeTransport(FakeClock& clock) : FClock(clock) {}
    void Send(const std::string& host, int port, const Bytes& data) override {
        if (FailFor.count(host)) throw Exception(FailFor[host]);
        Sent.push_back({host, port, data, FClock.Monotonic});
    }
    // A host listed in Names is looked up: the answer waits until CompleteLookups. Any other
    // is sent to as it is.
    void Resolve(const std::string& host, std::function<void(const THostLookup&)> done) override {
        if (!Names.count(host)) {
            done({true, host, {}});
            return;
        }
        PendingLookups.emplace_back(host, std::move(done));
    }
    void CompleteLookups() {
        auto pending = std::move(PendingLookups);
        PendingLookups.clear();
        for (auto& [host, done] : pending) done(Names[host]);
    }
    std::vector<Datagram> Sent;
    std::map<std::string, std::string> FailFor; // host -> fault message
    std::map<std::string, THostLookup> Names;
    std::vector<std::pair<std::string, std::function<void(const THostLookup&)>>> PendingLookups;

private:
    FakeClock& FClock;
};

// Steps the clock to each time the outbox has something to do and lets it, until nothing
// waits that the clock can bring (a lookup that has not answered stays).
inline void RunOutbox(TOutbox& outbox, FakeClock& clock) {
    for (int guard = 0; guard < 1000000; ++guard) {
        std::optional<std::int64_t> next = outbox.NextDueMs();
        if (!next) return;
        if (*next > clock.Monotonic) clock.Monotonic = *next;
        outbox.SendDue();
    }
}

} // namespace velkor::test
