// HMAC-SHA-1 on the hash library's SHA-1 class, and the bounded set of digests.
#include "protocol/ReplayGuard.h"

#include "base/Wipe.h"
#include "hash/SHA.h"
#include "protocol/Komunikace.h"

#include <algorithm>

namespace velkor {
namespace {

constexpr std::size_t kSha1Block = 64;

// The key is as long as SHA-1's block: a longer one would be hashed down first anyway.
constexpr int kKeyBytes = static_cast<int>(kSha1Block);

} // namespace

TSha1Digest HmacSha1(BytesView key, BytesView data) {
    // The key padded to a block (hashed first when longer), XORed with ipad, then opad.
    SecretBytes pad;
    pad.Resize(kSha1Block);
    THash_SHA1 hash;
    if (key.size() > kSha1Block) {
        hash.Start();
        hash.Feed(key.data(), key.size());
        hash.Finish();
        std::copy_n(hash.DigestData(), sizeof(TSha1Digest), pad.Data());
    } else {
        std::copy(key.begin(), key.end(), pad.Data());
    }
    for (std::size_t i = 0; i < kSha1Block; ++i) pad.Data()[i] ^= 0x36;
    hash.Start();
    hash.Feed(pad.Data(), kSha1Block);
    hash.Feed(data.data(), data.size());
    hash.Finish();
    TSha1Digest inner;
    std::copy_n(hash.DigestData(), inner.size(), inner.begin());

    for (std::size_t i = 0; i < kSha1Block; ++i) pad.Data()[i] ^= 0x36 ^ 0x5C;
    hash.Start();
    hash.Feed(pad.Data(), kSha1Block);
    hash.Feed(inner.data(), inner.size());
    hash.Finish();
    TSha1Digest mac;
    std::copy_n(hash.DigestData(), mac.size(), mac.begin());
    SecureWipe(inner.data(), inner.size());
    return mac;
}

TReplayGuard::TReplayGuard() : FKey(MakeSymmetricKey(kKeyBytes)) {}

TReplayGuard::TReplayGuard(SecretBytes key) : FKey(std::move(key)) {}

TSha1Digest TReplayGuard::Digest(BytesView paymentBlock) const {
    return HmacSha1(FKey.View(), paymentBlock);
}

void TReplayGuard::Remember(const TSha1Digest& digest) {
    if (!FKnown.insert(digest).second) return;
    FOrder.push_back(digest);
    if (FOrder.size() > kMaxRemembered) {
        FKnown.erase(FOrder.front());
        FOrder.pop_front();
    }
}

} // namespace velkor
