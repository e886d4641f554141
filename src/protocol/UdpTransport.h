// The real transport: every datagram from a fresh UDP endpoint bound to local port 2000,
// destroyed again on every path, faults included.
#pragma once

#include "net/EventLoop.h"
#include "protocol/Seams.h"

#include <cstdint>

namespace velkor {

class TUdpTransport final : public ITransport {
public:
    static constexpr int kLocalPort = 2000;
    explicit TUdpTransport(IEventLoop& loop) : FLoop(loop) {}
    void Send(const std::string& host, int port, const Bytes& data) override;
    // The local IPv4 address (network byte order) the endpoints bind to; 0 for any.
    void SetLocalAddress(std::uint32_t address) { FLocalAddress = address; }

private:
    IEventLoop& FLoop;
    std::uint32_t FLocalAddress = 0;
};

} // namespace velkor
