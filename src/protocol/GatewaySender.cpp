// The checks on the sender of the gateway's messages within a phase, and their "***" texts.
#include "protocol/GatewaySender.h"

#include "base/Convert.h"
#include "base/Cp1250.h"

#include <arpa/inet.h>

namespace velkor {
namespace {

// The gateway's message types, as the merchant's dispatch knows them.
constexpr int kGatewayKey = 0x5F;
constexpr int kCredit = 0x09;
constexpr int kGatewayClose = 0x14;
constexpr int kGatewayClose2 = 0x19;

Bytes TypeText(int type) {
    return "0x" + IntToHex(type, 2);
}

// A dotted address in the form the receiving socket reports senders in ("127.1" and
// "127.0.0.1" are the same gateway); anything else as it is.
std::string Canonical(const std::string& address) {
    in_addr parsed{};
    char text[INET_ADDRSTRLEN] = {};
    if (address.find('\0') != std::string::npos || ::inet_aton(address.c_str(), &parsed) == 0 ||
        ::inet_ntop(AF_INET, &parsed, text, sizeof text) == nullptr)
        return address;
    return text;
}

} // namespace

void TGatewaySender::KeyReplySent(const std::string& address) {
    FAddress = Canonical(address);
}

void TGatewaySender::StartPhase(const std::string& gatewayHost) {
    FHost = gatewayHost;
    FAddress.clear();
    FKeyTaken = false;
}

bool TGatewaySender::FromGateway(int type) {
    return type == kGatewayKey || type == kCredit || type == kGatewayClose ||
           type == kGatewayClose2;
}

std::optional<Bytes> TGatewaySender::Refusal(int type, const std::string& fromIP) const {
    if (FAddress.empty())
        return Cz("Chyba: zpráva ") + TypeText(type) + Cz(" od ") + fromIP +
               Cz(" přišla dřív, než klíč obchodníka odešel platební bráně ") + FHost +
               Cz(", nic se nemění");
    if (fromIP != FAddress)
        return Cz("Chyba: zpráva ") + TypeText(type) + Cz(" přišla od ") + fromIP +
               Cz(", platební brána této výměny je ") + FAddress + Cz(", nic se nemění");
    if (type == kGatewayKey && FKeyTaken)
        return Cz("Chyba: další klíč platební brány od ") + fromIP +
               Cz(" v téže výměně se nepřijímá, nic se nemění");
    return std::nullopt;
}

} // namespace velkor
