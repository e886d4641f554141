// The payment blocks that this run has forwarded to the gateway. A payment block carries no
// number and no time, and the peers cannot change, so the merchant itself must see that the
// same block never reaches the gateway twice: anyone who saw a customer's datagrams pass could
// otherwise send them again and have the customer charged again.
//
// What is kept is an HMAC-SHA-1 of each block under a key drawn from the system's random source
// when the merchant starts; the key never leaves the process, so the digests tell nothing about
// the blocks, and the blocks themselves are never kept. The newest kMaxRemembered digests are
// kept, the oldest forgotten first.
#pragma once

#include "base/Bytes.h"
#include "base/Secret.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace velkor {

// HMAC (RFC 2104) over SHA-1 (FIPS 180-1): 20 bytes.
using TSha1Digest = std::array<std::uint8_t, 20>;
TSha1Digest HmacSha1(BytesView key, BytesView data);

class TReplayGuard {
public:
    static constexpr std::size_t kMaxRemembered = 100000;

    // With a fresh key from the system's random source.
    TReplayGuard();
    // With the given key (tests).
    explicit TReplayGuard(SecretBytes key);

    // The keyed digest of a payment block.
    TSha1Digest Digest(BytesView paymentBlock) const;
    bool Contains(const TSha1Digest& digest) const { return FKnown.count(digest) != 0; }
    bool Forwarded(BytesView paymentBlock) const { return Contains(Digest(paymentBlock)); }
    // Remembers a digest, forgetting the oldest beyond kMaxRemembered; one already known keeps
    // its place.
    void Remember(const TSha1Digest& digest);
    std::size_t Size() const { return FOrder.size(); }

private:
    struct THashDigest {
        // The digest is keyed and uniform: its first bytes are as good a hash as any.
        std::size_t operator()(const TSha1Digest& d) const noexcept {
            std::size_t h = 0;
            std::memcpy(&h, d.data(), sizeof h);
            return h;
        }
    };

    SecretBytes FKey;
    std::deque<TSha1Digest> FOrder; // oldest first
    std::unordered_set<TSha1Digest, THashDigest> FKnown;
};

} // namespace velkor
