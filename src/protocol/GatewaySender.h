// Who may speak for the gateway during a gateway phase. The gateway's messages (0x5F, 0x09,
// 0x14, 0x19) name no exchange, so within a phase the merchant takes them only from the address
// its own 0x60 went to, and the gateway's key only once: a second key would make it draw a new
// symmetric key and send the payment block again. A source address can be forged, so this
// proves nothing about the sender; it refuses what plainly did not come from the phase's
// gateway.
#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string>

namespace velkor {

class TGatewaySender {
public:
    // A new phase: its 0x60 has not left, and no gateway key has been taken. `gatewayHost` is
    // the address as the settings give it (a name until it is looked up).
    void StartPhase(const std::string& gatewayHost);
    // The phase's 0x60 left for `address`, the looked-up address of the gateway.
    void KeyReplySent(const std::string& address);
    // The phase's gateway key (0x5F) was taken.
    void KeyTaken() { FKeyTaken = true; }

    // Whether `type` is one of the gateway's messages.
    static bool FromGateway(int type);
    // During a phase: why a gateway message of `type` from `fromIP` must change nothing (the
    // text of the "***" line, without "*** "), or nothing when it counts.
    std::optional<Bytes> Refusal(int type, const std::string& fromIP) const;

private:
    std::string FHost;
    std::string FAddress; // empty until the 0x60 has left
    bool FKeyTaken = false;
};

} // namespace velkor
