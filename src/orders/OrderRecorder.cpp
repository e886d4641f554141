// TOrderRecorder: which exchange a step belongs to, what it settles, and the book's faults as
// log lines.
#include "orders/OrderRecorder.h"

#include "base/Cp1250.h"
#include "orders/BookStore.h"
#include "protocol/Komunikace.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace velkor {
namespace {

// The amount of a verdict such as "558"; nothing when the gateway sent something else.
std::optional<std::int64_t> Amount(const std::string& text) {
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    auto [p, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || p != last) return std::nullopt;
    return value;
}

} // namespace

std::int64_t TOrderRecorder::SystemNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TOrderRecorder::TOrderRecorder(ILog& log, TNow now) : FLog(log), FNow(std::move(now)) {}

bool TOrderRecorder::Open(const std::string& path, const std::string& merchant) {
    FPath = MaskPassword(path);
    FMerchant = merchant;
    try {
        // The server book's lines about its connection go to the log as they are.
        auto book =
            OpenOrderBook(path, TBookAccess::Write, merchant,
                          [this](const std::string& line) { FLog.Append(Utf8ToCp1250(line)); });
        book->InterruptOpen(FNow());
        FBook = std::move(book);
        FFault.clear();
        return true;
    } catch (const EOrderBook& e) {
        FFault = e.CzechReason();
    } catch (const std::exception& e) {
        FFault = e.what();
    }
    FLog.Append(Cz("*** Chyba: knihu objednávek ") + Utf8ToCp1250(FPath) + Cz(" nelze otevřít: ") +
                Utf8ToCp1250(FFault) + Cz("; objednávky se nezaznamenávají"));
    return false;
}

void TOrderRecorder::Use(std::unique_ptr<IOrderBook> book, std::string path) {
    FBook = std::move(book);
    FPath = std::move(path);
    FFault.clear();
}

void TOrderRecorder::Tick() {
    if (FBook && FBook->Tick()) ++FRevision;
}

template <class Work> bool TOrderRecorder::Write(Work&& work) {
    if (!FBook) return false;
    std::string reason;
    try {
        work();
        FWriteFaultShown = false;
        ++FRevision;
        return true;
    } catch (const EOrderBook& e) {
        reason = e.CzechReason();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!FWriteFaultShown) {
        FWriteFaultShown = true;
        FLog.Append(Cz("*** Chyba: do knihy objednávek ") + Utf8ToCp1250(FPath) +
                    Cz(" nelze zapsat: ") + Utf8ToCp1250(reason) +
                    Cz("; výměna probíhá dál bez záznamu"));
    }
    return false;
}

TNewExchange TOrderRecorder::NewExchange(const TAcceptedOrder& order) {
    TNewExchange e;
    e.At = FNow();
    e.Customer = order.Customer;
    for (const TAcceptedOrder::TLine& line : order.Lines)
        e.Lines.push_back({Cp1250ToUtf8(line.Name), line.Count, line.Price});
    e.Goods = order.Goods;
    e.Postage = order.Postage;
    e.Packing = order.Packing;
    e.Total = order.Total;
    e.Gateway = Cp1250ToUtf8(order.Gateway);
    e.Merchant = FMerchant;
    e.Before = TakeKeySteps(order.Customer);
    return e;
}

void TOrderRecorder::OrderAccepted(const TAcceptedOrder& order) {
    TNewExchange e = NewExchange(order);
    // A new order of a customer whose accepted order has not ended replaces it: the gateway
    // phase starts over with the new one, and the old exchange will hear nothing more.
    auto accepted = FAccepted.find(order.Customer);
    if (accepted != FAccepted.end() && accepted->second.Open) {
        TStep superseded;
        superseded.Exchange = accepted->second.Id;
        superseded.At = e.At;
        superseded.Kind = TStepKind::Superseded;
        superseded.Settles = TExchangeStatus::Interrupted;
        Write([&] { FBook->Record(superseded); });
    }
    FAccepted.erase(order.Customer);
    FLatest.erase(order.Customer);
    std::int64_t id = 0;
    if (Write([&] { id = FBook->Begin(e); })) {
        FAccepted[order.Customer] = {id, true};
        FLatest[order.Customer] = id;
    }
}

// Neither the customer's accepted order nor its latest exchange changes: the replay gets its
// two steps, and the customer's own exchange goes on hearing of its gateway phase. A key
// exchange kept for the address goes with the replay: its order opened by those keys.
void TOrderRecorder::OrderReplayed(const TAcceptedOrder& order, const Bytes& text) {
    TNewExchange e = NewExchange(order);
    std::int64_t id = 0;
    if (!Write([&] { id = FBook->Begin(e); })) return;
    TStep s;
    s.Exchange = id;
    s.At = e.At;
    s.Kind = TStepKind::Replayed;
    s.Detail = Cp1250ToUtf8(text);
    s.Settles = TExchangeStatus::Refused;
    Write([&] { FBook->Record(s); });
}

void TOrderRecorder::OrderDigestError(const std::string& customer) {
    TNewExchange e;
    e.At = FNow();
    e.Customer = customer;
    e.Status = TExchangeStatus::DigestError;
    e.Step = TStepKind::OrderDigestError;
    e.Merchant = FMerchant;
    e.Before = TakeKeySteps(customer);
    // An accepted order of the same customer keeps its gateway phase: it is not replaced.
    FLatest.erase(customer);
    std::int64_t id = 0;
    if (Write([&] { id = FBook->Begin(e); })) FLatest[customer] = id;
}

void TOrderRecorder::KeepKeyStep(const std::string& customer, TStepKind kind) {
    auto kept = FKeyExchanges.find(customer);
    // A 0x60 leaves a second after its 0x63: when an order (a replay sent at once) has taken
    // that key exchange meanwhile, the 0x60 belongs to no order to come.
    if (kept == FKeyExchanges.end() && kind == TStepKind::MerchantKeySent) return;
    if (kept == FKeyExchanges.end()) {
        // Full: the customer whose key exchange is oldest never ordered; it is forgotten.
        if (FKeyExchanges.size() >= kMaxKeyExchanges) {
            auto oldest = FKeyExchanges.begin();
            for (auto it = FKeyExchanges.begin(); it != FKeyExchanges.end(); ++it)
                if (it->second.back().At < oldest->second.back().At) oldest = it;
            FKeyExchanges.erase(oldest);
        }
        kept = FKeyExchanges.emplace(customer, std::vector<TRecordedStep>{}).first;
    }
    // A new 0x63 starts the customer's key exchange over; a repeated 0x60 or 0x59 replaces the
    // earlier one, so that a customer keeps at most three times however often it sends.
    std::vector<TRecordedStep>& steps = kept->second;
    if (kind == TStepKind::CustomerKeyReceived) steps.clear();
    std::erase_if(steps, [kind](const TRecordedStep& s) { return s.Kind == kind; });
    steps.push_back({FNow(), kind, {}});
}

std::vector<TRecordedStep> TOrderRecorder::TakeKeySteps(const std::string& customer) {
    auto kept = FKeyExchanges.find(customer);
    if (kept == FKeyExchanges.end()) return {};
    std::vector<TRecordedStep> steps = std::move(kept->second);
    FKeyExchanges.erase(kept);
    return steps;
}

void TOrderRecorder::Step(const std::string& customer, TExchangeStep step, const Bytes& text) {
    switch (step) {
    case TExchangeStep::CustomerKeyReceived:
        return KeepKeyStep(customer, TStepKind::CustomerKeyReceived);
    case TExchangeStep::MerchantKeySent:
        return KeepKeyStep(customer, TStepKind::MerchantKeySent);
    case TExchangeStep::CustomerSymmetricKeyReceived:
        return KeepKeyStep(customer, TStepKind::CustomerSymmetricKeyReceived);
    default:
        break;
    }
    // The customer's own messages go to its latest exchange; all else to its accepted order.
    const bool own = step == TExchangeStep::CustomerClosed15;
    auto accepted = FAccepted.find(customer);
    auto latest = FLatest.find(customer);
    if (own ? latest == FLatest.end() : accepted == FAccepted.end())
        return; // no exchange of this run to add it to
    TStep s;
    s.Exchange = own ? latest->second : accepted->second.Id;
    s.At = FNow();
    s.Detail = Cp1250ToUtf8(text);
    const bool opened = text != DigestErrorText();
    switch (step) {
    case TExchangeStep::GatewayKeyReceived:
        s.Kind = TStepKind::GatewayKeyReceived;
        break;
    case TExchangeStep::SymmetricKeySent:
        s.Kind = TStepKind::SymmetricKeySent;
        break;
    case TExchangeStep::PaymentSent:
        s.Kind = TStepKind::PaymentSent;
        break;
    case TExchangeStep::TotalSent:
        s.Kind = TStepKind::TotalSent;
        break;
    case TExchangeStep::Credited:
        s.Kind = TStepKind::Credited;
        s.Settles = TExchangeStatus::Credited;
        s.Credited = Amount(s.Detail);
        break;
    case TExchangeStep::Refused:
        s.Kind = TStepKind::Refused;
        s.Settles = TExchangeStatus::Refused;
        break;
    case TExchangeStep::VerdictDigestError:
        s.Kind = TStepKind::VerdictDigestError;
        break;
    case TExchangeStep::GatewayClosed14:
    case TExchangeStep::GatewayClosed19:
        // The gateway closing an exchange that has no verdict yet: no payment was made.
        s.Kind = step == TExchangeStep::GatewayClosed14 ? TStepKind::GatewayClosed14
                                                        : TStepKind::GatewayClosed19;
        if (opened) s.Settles = TExchangeStatus::Refused;
        break;
    case TExchangeStep::CustomerClosed15:
        s.Kind = TStepKind::CustomerClosed15;
        break;
    case TExchangeStep::GatewayTimeout:
        s.Kind = TStepKind::GatewayTimeout;
        s.Settles = TExchangeStatus::Interrupted;
        break;
    case TExchangeStep::QueueFull:
        s.Kind = TStepKind::OrderRefused;
        s.Settles = TExchangeStatus::Refused;
        break;
    case TExchangeStep::Replayed:
        s.Kind = TStepKind::Replayed;
        s.Settles = TExchangeStatus::Refused;
        break;
    case TExchangeStep::CustomerKeyReceived:
    case TExchangeStep::MerchantKeySent:
    case TExchangeStep::CustomerSymmetricKeyReceived:
        return; // kept above until the order arrives
    }
    if (Write([&] { FBook->Record(s); }) && s.Settles && !own) accepted->second.Open = false;
}

} // namespace velkor
