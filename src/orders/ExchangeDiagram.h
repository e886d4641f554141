// The exchange as a sequence diagram, laid out without any painter: three lanes (customer,
// merchant, gateway), one arrow per message the book holds in the order recorded, the gap
// between two arrows growing with the time between them, and the verdict or fault at the end
// in the colour of the exchange's status. The window draws it with Qt, velkor-orders writes it
// as SVG; both take every position, text and colour from here, so the pictures agree.
#pragma once

#include "orders/ExchangeText.h"
#include "orders/OrderBook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

// One line of text; (X, Y) is the start, middle or end of its baseline. Sizes are pixels.
struct TDiagramText {
    enum class TAnchor { Start, Middle, End };
    int X = 0, Y = 0;
    std::string Text; // UTF-8
    TAnchor Anchor = TAnchor::Start;
    int Size = 11;
    bool Bold = false;
    std::string Colour = "#000000";
};

struct TDiagramLane {
    TParty Party = TParty::Customer;
    int X = 0, Top = 0, Bottom = 0; // the lane's vertical line
    TDiagramText Title;             // "zákazník"
    TDiagramText Address;           // "127.0.0.1", empty for the merchant
};

struct TDiagramArrow {
    TStepKind Kind = TStepKind::OrderReceived;
    TStepMessage Message;
    std::int64_t At = 0;
    int X1 = 0, X2 = 0, Y = 0;       // from the sender's lane to the addressee's
    int Head[6] = {};                // the arrowhead's three corners, x y each, at X2
    TDiagramText Label;              // "0x58 symetrický klíč"
    TDiagramText Time;               // "10:15:03,412", in the left column
    std::optional<TDiagramText> Gap; // "+1,0 s": the wait since the arrow above
};

// How the exchange stands at the end: its verdict or fault, or "otevřená" while it is open.
struct TDiagramEnd {
    TExchangeStatus Status = TExchangeStatus::Open;
    int X = 0, Y = 0, Width = 0, Height = 0; // the box across the lanes
    std::string Fill;                        // the status's colour
    TDiagramText Text;                       // "připsáno 558 Kč"
    std::optional<TDiagramText> Time;
    std::optional<TDiagramText> Gap;
};

struct TDiagram {
    int Width = 0, Height = 0;
    std::int64_t Exchange = 0;
    std::string Title; // "Výměna 3"
    std::vector<TDiagramLane> Lanes;
    std::vector<TDiagramArrow> Arrows;
    TDiagramEnd End;
};

// The colour ("#RRGGBB") of a status at the end of the diagram.
const char* StatusColour(TExchangeStatus status);

// "+350 ms", "+1,2 s", "+2 min 5 s": the wait between two steps.
std::string GapText(std::int64_t ms);

TDiagram LayoutExchange(const TExchangeDetail& detail);

} // namespace velkor
