// The real transport: every datagram from a fresh UDP endpoint bound to local port 2000,
// destroyed again on every path, faults included. Host names are looked up on a worker thread
// whose answer comes back through the event loop, so nothing waits for a name service.
#pragma once

#include "net/EventLoop.h"
#include "net/NMUDP.h"
#include "protocol/Seams.h"

#include <cstdint>
#include <memory>

namespace velkor {

class TUdpTransport final : public ITransport {
public:
    static constexpr int kLocalPort = 2000;
    explicit TUdpTransport(IEventLoop& loop);
    ~TUdpTransport() override;
    TUdpTransport(const TUdpTransport&) = delete;
    TUdpTransport& operator=(const TUdpTransport&) = delete;

    void Send(const std::string& host, int port, const Bytes& data) override;
    // The local IPv4 address (network byte order) the endpoints bind to; 0 for any.
    void SetLocalAddress(std::uint32_t address) { FLocalAddress = address; }
    // A dotted address, and a name the endpoint refuses anyway (too long), answer at once;
    // any other name is looked up by the resolver. A failed lookup is "Host Lookup Canceled",
    // as the endpoint says it.
    void Resolve(const std::string& host, std::function<void(const THostLookup&)> done) override;
    // The lookup for names (TNMUDP::SystemResolve by default); tests hand in their own.
    void SetResolver(THostResolver resolver) { FResolver = std::move(resolver); }

private:
    struct TLife;
    IEventLoop& FLoop;
    std::uint32_t FLocalAddress = 0;
    THostResolver FResolver;
    std::shared_ptr<TLife> FLife;
};

} // namespace velkor
