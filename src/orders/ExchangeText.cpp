// The tables of Czech names, one row per status and per step kind, in the order of their enums.
#include "orders/ExchangeText.h"

#include <cstddef>
#include <iterator>

namespace velkor {
namespace {

// Indexed by the TExchangeStatus value. The assert ties the length to Interrupted + 1, the count
// while Interrupted is the last status.
const char* const kStatusTexts[] = {"otevřená", "připsáno", "odmítnuto", "chyba digestu",
                                    "přerušená"};
static_assert(std::size(kStatusTexts) ==
              static_cast<std::size_t>(TExchangeStatus::Interrupted) + 1);

// Short names, so that each row of kSteps fits its From and To on one line.
constexpr TParty C = TParty::Customer, M = TParty::Merchant, G = TParty::Gateway;

// One row per step kind: Text names the step, while Type, From, To and Meaning describe the
// message the step stands for.
struct TStepRow {
    TStepKind Kind;
    const char* Text;
    int Type; // 0: no message
    TParty From, To;
    const char* Meaning;
};

// Rows of Type 0 still carry Merchant to Merchant and an empty meaning; StepMessage stops before
// reading them.
constexpr TStepRow kSteps[] = {
    {TStepKind::OrderReceived, "objednávka", 0x4F, C, M, "objednávka"},
    {TStepKind::OrderDigestError, "objednávka s chybou digestu", 0x4F, C, M, "objednávka"},
    {TStepKind::OrderRefused, "objednávka odmítnuta, fronta je plná", 0, M, M, ""},
    {TStepKind::GatewayKeyReceived, "klíč brány přijat", 0x5F, G, M, "veřejný klíč brány"},
    {TStepKind::SymmetricKeySent, "symetrický klíč odeslán", 0x58, M, G, "symetrický klíč"},
    {TStepKind::PaymentSent, "platba odeslána", 0x4F, M, G, "platba"},
    {TStepKind::TotalSent, "celková částka odeslána", 0x03, M, G, "celková částka"},
    {TStepKind::Credited, "připsáno", 0x09, G, M, "verdikt"},
    {TStepKind::Refused, "odmítnuto", 0x09, G, M, "verdikt"},
    {TStepKind::VerdictDigestError, "chyba digestu verdiktu", 0x09, G, M, "verdikt"},
    {TStepKind::GatewayClosed14, "brána ukončila spojení", 0x14, G, M, "ukončení"},
    {TStepKind::GatewayClosed19, "brána ukončila spojení", 0x19, G, M, "ukončení"},
    {TStepKind::CustomerClosed15, "zákazník ukončil spojení", 0x15, C, M, "ukončení"},
    {TStepKind::GatewayTimeout, "brána neodpověděla včas", 0, M, M, ""},
    {TStepKind::Superseded, "nahrazena novou objednávkou", 0, M, M, ""},
    {TStepKind::Interrupted, "přerušeno", 0, M, M, ""},
    {TStepKind::Replayed, "opakovaná platba odmítnuta", 0, M, M, ""},
    {TStepKind::CustomerKeyReceived, "klíč zákazníka přijat", 0x63, C, M, "veřejný klíč zákazníka"},
    {TStepKind::MerchantKeySent, "klíč obchodníka odeslán", 0x60, M, C, "veřejný klíč obchodníka"},
    {TStepKind::CustomerSymmetricKeyReceived, "symetrický klíč zákazníka přijat", 0x59, C, M,
     "symetrický klíč zákazníka"},
};
static_assert(std::size(kSteps) ==
              static_cast<std::size_t>(TStepKind::CustomerSymmetricKeyReceived) + 1);

// StepText and StepMessage index kSteps by the enum's value, so row i must hold kind i. A swapped
// row fails the build here.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(kSteps); ++i)
        if (static_cast<std::size_t>(kSteps[i].Kind) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "kSteps must list the step kinds in the order of TStepKind");

// In TParty order: customer, merchant, gateway, matching the lanes from left to right.
const char* const kParties[] = {"zákazník", "obchodník", "brána"};

} // namespace

// A plain index with no range check, so status must be one of the enumerators; the same holds for
// the two lookups below.
const char* StatusText(TExchangeStatus status) {
    return kStatusTexts[static_cast<std::size_t>(status)];
}

const char* StepText(TStepKind kind) {
    return kSteps[static_cast<std::size_t>(kind)].Text;
}

const char* PartyText(TParty party) {
    return kParties[static_cast<std::size_t>(party)];
}

// SymmetricKeySent gives {0x58, Merchant, Gateway, "symetrický klíč"}. GatewayTimeout, of Type 0,
// gives nothing, and the diagram draws no arrow for it.
std::optional<TStepMessage> StepMessage(TStepKind kind) {
    const TStepRow& row = kSteps[static_cast<std::size_t>(kind)];
    if (row.Type == 0) return std::nullopt;
    return TStepMessage{row.Type, row.From, row.To, row.Meaning};
}

} // namespace velkor
