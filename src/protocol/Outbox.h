// The merchant's outbox. A peer needs a moment to start listening before a reply reaches it, so
// no datagram leaves at once; but the thread must go on receiving meanwhile. Every outgoing
// datagram is queued here with the time at which it may leave, and a timer of the event loop
// sends it then. Two rules set that time, and no others:
//   - no sooner than kSpacingMs after the handling that produced it began;
//   - no sooner than kSpacingMs after the previous datagram to the same host and port, and in
//     the order in which they were produced.
// One exchange alone therefore leaves exactly as if the thread had slept a second before each
// send. The outbox is bounded (kMaxDatagrams in all, kMaxPerDestination to one host and port);
// what load pushes past a bound is dropped, counted and reported at most once a second.
#pragma once

#include "base/Bytes.h"
#include "base/Clock.h"
#include "net/EventLoop.h"
#include "protocol/Seams.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace velkor {

// What may be dropped when a bound is reached, first to last.
enum class TDatagramClass {
    KeyReply, // 0x60 to a customer: the customer asks again, and anyone can ask for it
    Reply,    // any other reply that no accepted order depends on
    Kept,     // the gateway's datagrams and those of an exchange with an accepted order
};

// How one datagram is treated: its class, the tag it can be withdrawn by (0: none), and what
// runs once it has actually left, told the address it went to (a name's looked-up address).
struct TSendNote {
    TDatagramClass Class = TDatagramClass::Reply;
    std::uint64_t Tag = 0;
    std::function<void(const std::string& address)> OnSent;
};

class TOutbox {
public:
    static constexpr std::int64_t kSpacingMs = 1000;
    static constexpr std::size_t kMaxDatagrams = 10000;
    static constexpr std::size_t kMaxPerDestination = 64;
    static constexpr std::int64_t kReportEveryMs = 1000;

    // A fault to show as one "***" line (the text after "*** ").
    using TFaultSink = std::function<void(const std::string& message)>;

    // With `loop`, a timer of the loop sends each datagram when its time comes; without one,
    // the owner calls SendDue itself (tests, with a clock they step).
    TOutbox(IClock& clock, ITransport& transport, IEventLoop* loop = nullptr);
    ~TOutbox();
    TOutbox(const TOutbox&) = delete;
    TOutbox& operator=(const TOutbox&) = delete;

    // Where send faults and drop reports go; without a sink they are not shown.
    void SetFaultSink(TFaultSink sink) { FFaultSink = std::move(sink); }

    // Marks the start of a handling: datagrams added until the next mark leave no sooner than
    // kSpacingMs after it.
    void BeginHandling();
    // Queues one datagram for host:port (or drops it, when a bound says so).
    void Add(const std::string& host, int port, Bytes data, TSendNote note = {});
    // Sends every datagram whose time has come, and the drop report when one is due.
    void SendDue();
    // The earliest time at which SendDue has something to do; none when nothing waits (or
    // only datagrams whose host is still being looked up).
    std::optional<std::int64_t> NextDueMs() const;
    // Drops every queued datagram with this tag, silently: what it belonged to is over.
    void Withdraw(std::uint64_t tag);

    std::size_t Size() const { return FSize; }
    std::size_t Size(const std::string& host, int port) const;
    // Datagrams dropped for load since the start.
    std::uint64_t Dropped() const { return FDropped; }

private:
    using TKey = std::pair<std::string, int>;
    struct TItem {
        Bytes Data;
        TSendNote Note;
        std::int64_t NotBeforeMs = 0; // the first rule
        std::uint64_t Seq = 0;        // order of production
        std::uint64_t Handling = 0;   // the handling that produced it
    };
    enum class TLookupState { None, Pending, Resolved, Failed };
    struct TDestination {
        std::deque<TItem> Queue;
        std::optional<std::int64_t> LastSentMs;
        TLookupState Lookup = TLookupState::None;
        std::uint64_t LookupGeneration = 0;
        std::string Address; // resolved
        std::string LookupFault;
        std::optional<std::tuple<std::int64_t, std::uint64_t>> Indexed; // its entry in FReady
    };
    using TReadyEntry = std::tuple<std::int64_t, std::uint64_t, TKey>; // due, seq, destination

    std::int64_t Now() const { return FClock.MonotonicMilliseconds(); }
    // Puts the destination's head into FReady under its current due time (or takes it out).
    void Reindex(const TKey& key, TDestination& destination);
    void StartLookup(const TKey& key, TDestination& destination);
    void LookupDone(const TKey& key, std::uint64_t generation, const THostLookup& lookup);
    // Sends the head of a destination; a fault drops the rest of its handling's datagrams to
    // that destination, as a send that failed used to stop the handling.
    void SendHead(const TKey& key, TDestination& destination);
    void FailHead(const TKey& key, TDestination& destination, const std::string& fault);
    // Makes room for a datagram of `cls` to `key`: false when it is the one to drop.
    bool MakeRoom(const TKey& key, TDestination& destination, TDatagramClass cls);
    // Drops the newest queued datagram of `cls` (in `only`, when given); false if none.
    bool DropNewest(TDatagramClass cls, const TKey* only);
    void CountDrop(bool perDestination);
    void ReportDrops();
    void Forget(const TKey& key);
    void Rearm();

    IClock& FClock;
    ITransport& FTransport;
    IEventLoop* FLoop;
    IEventLoop::TTimerId FTimer = 0;
    TFaultSink FFaultSink;
    // Alive while the outbox is: a lookup that answers later finds out through it.
    std::shared_ptr<TOutbox*> FSelf;

    std::map<TKey, TDestination> FDestinations;
    std::set<TReadyEntry> FReady;
    std::size_t FSize = 0;
    std::uint64_t FNextSeq = 1;
    std::uint64_t FHandling = 0;
    std::optional<std::int64_t> FHandlingStartMs;
    bool FSending = false;

    std::uint64_t FDropped = 0;
    std::uint64_t FUnreportedPerDestination = 0;
    std::uint64_t FUnreportedTotal = 0;
    std::optional<std::int64_t> FLastReportMs;
};

} // namespace velkor
