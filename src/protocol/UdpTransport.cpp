// One datagram, one endpoint; lookups on worker threads.
#include "protocol/UdpTransport.h"

#include "base/Format.h"
#include "base/Stream.h"

#include <arpa/inet.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace velkor {

// What a lookup's worker shares with the transport: the loop to post its answer to, cleared
// when the transport goes, so that a late answer is dropped rather than posted to nothing.
struct TUdpTransport::TLife {
    // Held by the worker while it posts and by the destructor while it clears Loop, so an answer
    // is either posted before the transport goes or dropped after.
    std::mutex Mutex;
    IEventLoop* Loop = nullptr;
};

// Each lookup's worker keeps its own copy of FLife, so TLife outlives the transport for as long as
// a lookup runs.
TUdpTransport::TUdpTransport(IEventLoop& loop) : FLoop(loop), FLife(std::make_shared<TLife>()) {
    FLife->Loop = &loop;
}

TUdpTransport::~TUdpTransport() {
    std::lock_guard<std::mutex> lock(FLife->Mutex);
    FLife->Loop = nullptr;
}

void TUdpTransport::Send(const std::string& host, int port, const Bytes& data) {
    // The unique_ptr destroys the endpoint on leaving, whether the send returns or throws.
    auto endpoint = std::make_unique<TNMUDP>(nullptr, FLoop);
    endpoint->SetRemoteHost(host);
    endpoint->SetLocalAddress(FLocalAddress);
    endpoint->SetLocalPort(kLocalPort);
    if (port > 0) endpoint->SetRemotePort(port);
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    endpoint->SendFromStream(&stream);
}

void TUdpTransport::Resolve(const std::string& host, std::function<void(const THostLookup&)> done) {
    // A host holding a NUL is excluded first, since c_str would cut it short and inet_addr would
    // parse only its front.
    const bool dotted =
        host.find('\0') == std::string::npos && ::inet_addr(host.c_str()) != INADDR_NONE;
    // A name too long for the endpoint is passed through as it is, so the endpoint's own refusal
    // shows up at send time.
    if (dotted || host.size() > TNMUDP::kMaxHostName) {
        done({true, host, {}});
        return;
    }
    THostResolver resolver = FResolver ? FResolver : THostResolver(&TNMUDP::SystemResolve);
    std::shared_ptr<TLife> life = FLife;
    auto answer = [life, done](THostLookupResult result) {
        THostLookup lookup;
        // An address of zero counts as a failed lookup; the four octets are read in memory order.
        if (result.Succeeded && result.Address != 0) {
            const auto* b = reinterpret_cast<const unsigned char*>(&result.Address);
            lookup = {
                true, Format("%d.%d.%d.%d", {int{b[0]}, int{b[1]}, int{b[2]}, int{b[3]}}), {}};
        } else {
            lookup = {false, {}, "Host Lookup Canceled"};
        }
        std::lock_guard<std::mutex> lock(life->Mutex);
        if (life->Loop != nullptr) life->Loop->Post([done, lookup] { done(lookup); });
    };
    try {
        std::thread([resolver, host, answer] {
            THostLookupResult result;
            try {
                result = resolver(host);
            } catch (...) {
                result = THostLookupResult{};
            }
            answer(result);
        }).detach();
    } catch (const std::system_error&) {
        done({false, {}, "Host Lookup Canceled"});
    }
}

} // namespace velkor
