// The outbox: one queue per host and port, an index of the queues' heads by the time they may
// leave, host lookups that complete later, and the bounds with their drop report.
#include "protocol/Outbox.h"

#include "base/Cp1250.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "protocol/Komunikace.h"

#include <algorithm>
#include <climits>

namespace velkor {

// FSelf is the pointer that pending host lookups hold weakly; with an event loop, one timer is
// made whose firing runs SendDue, and Rearm later arms or disarms that same timer.
TOutbox::TOutbox(IClock& clock, ITransport& transport, IEventLoop* loop)
    : FClock(clock), FTransport(transport), FLoop(loop), FSelf(std::make_shared<TOutbox*>(this)) {
    if (FLoop) FTimer = FLoop->AddTimer([this] { SendDue(); });
}

// Clearing *FSelf makes any lookup that completes after the outbox is gone find a null pointer in
// its callback and do nothing.
TOutbox::~TOutbox() {
    *FSelf = nullptr;
    if (FLoop) FLoop->RemoveTimer(FTimer);
}

// FHandling is stamped on every datagram added from now on, so FailHead can drop the rest of one
// handling's datagrams together. The start time gives all of them one common base for NotBeforeMs.
void TOutbox::BeginHandling() {
    ++FHandling;
    FHandlingStartMs = Now();
}

// Uses find rather than operator[], so asking about an unknown destination gives 0 and creates no
// entry.
std::size_t TOutbox::Size(const std::string& host, int port) const {
    auto it = FDestinations.find({host, port});
    return it == FDestinations.end() ? 0 : it->second.Queue.size();
}

// operator[] creates the destination if needed. When MakeRoom refuses, that fresh entry is erased
// again unless it still has queued items, a last-send time to keep spacing for, or a lookup in
// flight. Rearm still runs because MakeRoom may have dropped other datagrams or counted a drop
// that must be reported.
void TOutbox::Add(const std::string& host, int port, Bytes data, TSendNote note) {
    const TKey key{host, port};
    TDestination& destination = FDestinations[key];
    if (!MakeRoom(key, destination, note.Class)) {
        if (destination.Queue.empty() && !destination.LastSentMs &&
            destination.Lookup != TLookupState::Pending)
            FDestinations.erase(key);
        Rearm();
        return;
    }
    TItem item;
    item.Data = std::move(data);
    item.Note = std::move(note);
    // With a handling begun at 1000 ms, every datagram it adds gets 1000 + kSpacingMs, however
    // long the handling runs. Outside a handling the base is the current time.
    item.NotBeforeMs = (FHandlingStartMs ? *FHandlingStartMs : Now()) + kSpacingMs;
    // Seq only grows; it breaks ties between equal due times in FReady and tells DropNewest which
    // datagram is newest.
    item.Seq = FNextSeq++;
    item.Handling = FHandling;
    destination.Queue.push_back(std::move(item));
    ++FSize;
    // Looked up now, so that the lookup runs while the datagram waits its time.
    if (destination.Lookup == TLookupState::None) StartLookup(key, destination);
    Reindex(key, destination);
    Rearm();
}

// --- bounds ---------------------------------------------------------------------------------

bool TOutbox::MakeRoom(const TKey& key, TDestination& destination, TDatagramClass cls) {
    // A KeyReply is refused and counted. A Reply evicts this destination's newest KeyReply, or is
    // refused, and is counted either way. A Kept datagram evicts a KeyReply or else a Reply,
    // counted; if neither exists, it is queued over the bound and nothing is counted.
    if (destination.Queue.size() >= kMaxPerDestination) {
        // A key reply is the first to go; a kept datagram passes this bound when nothing else
        // to the destination can go: its exchange limits how many there are.
        bool madeRoom = cls != TDatagramClass::KeyReply &&
                        (DropNewest(TDatagramClass::KeyReply, &key) ||
                         (cls == TDatagramClass::Kept && DropNewest(TDatagramClass::Reply, &key)));
        if (madeRoom || cls != TDatagramClass::Kept) {
            CountDrop(true);
            if (!madeRoom) return false;
        }
    }
    // Here every class counts a drop, and even a Kept datagram is refused when no KeyReply, or for
    // Kept no Reply, is queued anywhere.
    if (FSize >= kMaxDatagrams) {
        // The total bound holds for every class: memory never grows past it.
        bool madeRoom =
            cls != TDatagramClass::KeyReply &&
            (DropNewest(TDatagramClass::KeyReply, nullptr) ||
             (cls == TDatagramClass::Kept && DropNewest(TDatagramClass::Reply, nullptr)));
        CountDrop(false);
        if (!madeRoom) return false;
    }
    return true;
}

// Each queue is scanned from its back, and only its last datagram of the class is considered.
// Across queues, the one with the largest Seq is removed.
bool TOutbox::DropNewest(TDatagramClass cls, const TKey* only) {
    TDestination* found = nullptr;
    const TKey* foundKey = nullptr;
    std::size_t foundIndex = 0;
    std::uint64_t newest = 0;
    auto scan = [&](const TKey& key, TDestination& destination) {
        for (std::size_t i = destination.Queue.size(); i-- > 0;) {
            const TItem& item = destination.Queue[i];
            if (item.Note.Class != cls) continue;
            if (item.Seq > newest) {
                newest = item.Seq;
                found = &destination;
                foundKey = &key;
                foundIndex = i;
            }
            break; // the newest of this class in this queue
        }
    };
    if (only) {
        auto it = FDestinations.find(*only);
        if (it != FDestinations.end()) scan(it->first, it->second);
    } else {
        for (auto& [key, destination] : FDestinations) scan(key, destination);
    }
    if (!found) return false;
    found->Queue.erase(found->Queue.begin() + static_cast<std::ptrdiff_t>(foundIndex));
    --FSize;
    // FReady is keyed on the head's due time and Seq, so only removing the head changes the index.
    if (foundIndex == 0) Reindex(*foundKey, *found);
    return true;
}

// FDropped counts every drop; the two unreported counts say which bound caused it and wait for
// ReportDrops.
void TOutbox::CountDrop(bool perDestination) {
    ++FDropped;
    if (perDestination)
        ++FUnreportedPerDestination;
    else
        ++FUnreportedTotal;
}

// At most one line is written per kReportEveryMs. Drops inside that window stay counted and go
// into the next line, which NextDueMs schedules the timer for.
void TOutbox::ReportDrops() {
    if (FUnreportedPerDestination + FUnreportedTotal == 0) return;
    const std::int64_t now = Now();
    if (FLastReportMs && now < *FLastReportMs + kReportEveryMs) return;
    FLastReportMs = now;
    const std::string line = Format(
        Cz("Odchozí fronta je přeplněná, zahozeno datagramů: %d (nad %d k jedné adrese a "
           "portu: %d, nad %d celkem: %d)"),
        {static_cast<std::int32_t>(FUnreportedPerDestination + FUnreportedTotal),
         static_cast<std::int32_t>(kMaxPerDestination),
         static_cast<std::int32_t>(FUnreportedPerDestination),
         static_cast<std::int32_t>(kMaxDatagrams), static_cast<std::int32_t>(FUnreportedTotal)});
    FUnreportedPerDestination = 0;
    FUnreportedTotal = 0;
    if (FFaultSink) FFaultSink(line);
}

// --- the heads and their times ----------------------------------------------------------------

void TOutbox::Reindex(const TKey& key, TDestination& destination) {
    if (destination.Indexed) {
        FReady.erase({std::get<0>(*destination.Indexed), std::get<1>(*destination.Indexed), key});
        destination.Indexed.reset();
    }
    if (destination.Queue.empty()) return;
    if (destination.Lookup != TLookupState::Resolved && destination.Lookup != TLookupState::Failed)
        return;
    const TItem& head = destination.Queue.front();
    std::int64_t due = head.NotBeforeMs;
    // With a spacing of 50 ms, a head not before 1050 to a destination last sent at 1030 becomes
    // due at 1080.
    if (destination.LastSentMs) due = std::max(due, *destination.LastSentMs + kSpacingMs);
    FReady.insert({due, head.Seq, key});
    destination.Indexed = std::make_tuple(due, head.Seq);
}

// The earliest of the first ready head and the next drop report; a report never made before is due
// at 0, so it goes at the next firing.
std::optional<std::int64_t> TOutbox::NextDueMs() const {
    std::optional<std::int64_t> next;
    if (!FReady.empty()) next = std::get<0>(*FReady.begin());
    if (FUnreportedPerDestination + FUnreportedTotal > 0) {
        std::int64_t report = FLastReportMs ? *FLastReportMs + kReportEveryMs : 0;
        if (!next || report < *next) next = report;
    }
    return next;
}

void TOutbox::Rearm() {
    if (!FLoop) return;
    std::optional<std::int64_t> next = NextDueMs();
    if (!next) {
        FLoop->DisarmTimer(FTimer);
        return;
    }
    // A time already past gives a delay of 0, and the clamp keeps the value within ArmTimer's int.
    std::int64_t delay = std::clamp<std::int64_t>(*next - Now(), 0, INT_MAX);
    FLoop->ArmTimer(FTimer, static_cast<int>(delay));
}

// --- lookups --------------------------------------------------------------------------------

void TOutbox::StartLookup(const TKey& key, TDestination& destination) {
    // The generation lets LookupDone ignore the result of an older lookup, for instance one
    // started before FailHead restarted the lookup.
    destination.Lookup = TLookupState::Pending;
    const std::uint64_t generation = ++destination.LookupGeneration;
    std::weak_ptr<TOutbox*> self = FSelf;
    FTransport.Resolve(key.first, [self, key, generation](const THostLookup& lookup) {
        std::shared_ptr<TOutbox*> alive = self.lock();
        if (alive && *alive) (*alive)->LookupDone(key, generation, lookup);
    });
}

void TOutbox::LookupDone(const TKey& key, std::uint64_t generation, const THostLookup& lookup) {
    auto it = FDestinations.find(key);
    if (it == FDestinations.end()) return;
    TDestination& destination = it->second;
    // A result is dropped when the destination was swept meanwhile, is stale, or arrives when no
    // lookup is pending.
    if (destination.LookupGeneration != generation || destination.Lookup != TLookupState::Pending)
        return;
    if (lookup.Succeeded) {
        destination.Lookup = TLookupState::Resolved;
        destination.Address = lookup.Address;
    } else {
        destination.Lookup = TLookupState::Failed;
        destination.LookupFault = lookup.Fault;
    }
    Reindex(key, destination);
    Rearm();
}

// --- sending --------------------------------------------------------------------------------

void TOutbox::SendDue() {
    // The time is read once, so datagrams that fall due during the loop wait for the next timer.
    // Each pass removes or moves the FReady head through SendHead or FailHead, which is what ends
    // the loop.
    if (FSending) return; // a handler run by OnSent may call in; the outer loop goes on
    FSending = true;
    try {
        const std::int64_t now = Now();
        while (!FReady.empty() && std::get<0>(*FReady.begin()) <= now) {
            const TKey key = std::get<2>(*FReady.begin());
            TDestination& destination = FDestinations.at(key);
            if (destination.Lookup == TLookupState::Failed)
                FailHead(key, destination, destination.LookupFault);
            else
                SendHead(key, destination);
        }
        ReportDrops();
        // Destinations that wait for nothing and impose no spacing any more.
        for (auto it = FDestinations.begin(); it != FDestinations.end();) {
            const TDestination& d = it->second;
            // A destination is erased only when nothing is queued, no lookup is pending, and its
            // spacing since the last send has run out.
            bool idle = d.Queue.empty() && d.Lookup != TLookupState::Pending &&
                        (!d.LastSentMs || *d.LastSentMs + kSpacingMs <= now);
            it = idle ? FDestinations.erase(it) : std::next(it);
        }
    } catch (...) {
        FSending = false;
        Rearm();
        throw;
    }
    FSending = false;
    Rearm();
}

void TOutbox::SendHead(const TKey& key, TDestination& destination) {
    // The item leaves the queue before Send; on a fault it is put back at the front, so FailHead
    // treats it as the head and removes it along with its handling's others.
    TItem item = std::move(destination.Queue.front());
    destination.Queue.pop_front();
    --FSize;
    std::string fault;
    try {
        FTransport.Send(destination.Address, key.second, item.Data);
    } catch (const Exception& e) {
        fault = e.Message();
    } catch (const std::exception& e) {
        fault = e.what();
    }
    if (!fault.empty()) {
        destination.Queue.push_front(std::move(item));
        ++FSize;
        FailHead(key, destination, fault);
        return;
    }
    destination.LastSentMs = Now();
    Reindex(key, destination);
    // OnSent runs last, after the queue, counts and index are consistent again, because the
    // handler may add datagrams or call SendDue again.
    if (item.Note.OnSent) item.Note.OnSent(destination.Address);
}

void TOutbox::FailHead(const TKey& key, TDestination& destination, const std::string& fault) {
    const std::uint64_t handling = destination.Queue.front().Handling;
    // The rest of the same handling's datagrams to this destination go with it, as the
    // handling itself used to stop at a send that failed.
    auto& queue = destination.Queue;
    auto kept = std::remove_if(queue.begin(), queue.end(),
                               [&](const TItem& item) { return item.Handling == handling; });
    FSize -= static_cast<std::size_t>(queue.end() - kept);
    queue.erase(kept, queue.end());
    // After a failed lookup, a fresh lookup is started only when datagrams remain. A send fault on
    // a resolved destination keeps its address.
    if (destination.Lookup == TLookupState::Failed) {
        // Later datagrams get a lookup of their own.
        destination.Lookup = TLookupState::None;
        if (!queue.empty()) StartLookup(key, destination);
    }
    Reindex(key, destination);
    if (FFaultSink) FFaultSink(ESendFault(fault, key.first, key.second).Message());
}

void TOutbox::Withdraw(std::uint64_t tag) {
    // Tag 0 marks a datagram that is never withdrawn. Queues emptied here are erased later by the
    // idle sweep in SendDue.
    if (tag == 0) return;
    for (auto& [key, destination] : FDestinations) {
        auto& queue = destination.Queue;
        auto kept = std::remove_if(queue.begin(), queue.end(),
                                   [&](const TItem& item) { return item.Note.Tag == tag; });
        if (kept == queue.end()) continue;
        FSize -= static_cast<std::size_t>(queue.end() - kept);
        queue.erase(kept, queue.end());
        Reindex(key, destination);
    }
    Rearm();
}

} // namespace velkor
