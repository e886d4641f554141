// How people are shown an exchange: the Czech names of its statuses and steps, and the message
// each step stands for (its type, who sent it to whom, what it means). The window, velkor-orders
// and the exchange diagram all name things from here; the book and the CSV keep the English
// identifiers of OrderBook.h, which are for programs.
#pragma once

#include "orders/OrderBook.h"

#include <optional>

namespace velkor {

// "otevřená", "připsáno", "odmítnuto", "chyba digestu", "přerušená".
const char* StatusText(TExchangeStatus status);
// "objednávka", "symetrický klíč odeslán", "připsáno"...
const char* StepText(TStepKind kind);

// The three parties of an exchange, as the diagram's lanes from left to right.
enum class TParty { Customer, Merchant, Gateway };
const char* PartyText(TParty party);

// The message a step stands for. Steps that are no message (the gateway's time running out, a
// newer order, the end of the run, a full queue, a payment that had gone to the gateway
// before) have none.
struct TStepMessage {
    int Type = 0;
    TParty From = TParty::Customer;
    TParty To = TParty::Merchant;
    const char* Meaning = ""; // "symetrický klíč"
};
std::optional<TStepMessage> StepMessage(TStepKind kind);

} // namespace velkor
