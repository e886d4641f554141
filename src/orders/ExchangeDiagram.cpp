// The layout of the exchange diagram: fixed lane positions, arrows from top to bottom with
// gaps that grow with the logarithm of the wait (a 20 ms hop and a 10 s wait both stay
// readable on one screen), and the end box.
#include "orders/ExchangeDiagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velkor {
namespace {

constexpr int kWidth = 600;
constexpr int kLaneX[] = {160, 350, 540}; // customer, merchant, gateway
constexpr int kTimeX = 6;                 // the left column: times and waits
constexpr int kLaneTop = 44;
constexpr int kFirstArrow = 74;
constexpr int kMinGap = 34;
constexpr int kMaxExtraGap = 80;
constexpr int kHeadLength = 9;
constexpr int kEndHeight = 24;
// Longer texts of the gateway or the customer are cut to this many characters in the end box.
constexpr std::size_t kEndDetailChars = 60;

const char* const kStatusColours[] = {"#1F5FAF", "#1E7B34", "#B22222", "#C05800", "#6B6B6B"};

int LaneX(TParty party) {
    return kLaneX[static_cast<int>(party)];
}

// Local time of `ms` with its milliseconds, as a Czech reader writes it: "10:15:03,412".
std::string ClockText(std::int64_t ms) {
    std::int64_t millis = ms % 1000;
    if (millis < 0) millis += 1000;
    std::time_t seconds = static_cast<std::time_t>((ms - millis) / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis));
    return text;
}

// The gap below an arrow for a wait of `ms`.
int GapHeight(std::int64_t ms) {
    if (ms <= 0) return kMinGap;
    double extra = 18.0 * std::log10(1.0 + static_cast<double>(ms) / 10.0);
    return kMinGap + std::min(kMaxExtraGap, static_cast<int>(extra));
}

// The first `chars` characters of UTF-8 `text`, with "…" when it was longer.
std::string Cut(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == chars) return text.substr(0, i) + "…";
    }
    return text;
}

TDiagramText Text(int x, int y, std::string text, TDiagramText::TAnchor anchor, int size = 11) {
    TDiagramText t;
    t.X = x;
    t.Y = y;
    t.Text = std::move(text);
    t.Anchor = anchor;
    t.Size = size;
    return t;
}

TDiagramText WaitText(std::int64_t ms, int y) {
    TDiagramText t = Text(kTimeX, y, GapText(ms), TDiagramText::TAnchor::Start, 10);
    t.Colour = "#707070";
    return t;
}

// The end box's text: the status, the amount credited, and what ended it.
std::string EndText(const TExchangeDetail& d) {
    const TExchange& e = d.Exchange;
    std::string text = StatusText(e.Status);
    if (e.Status == TExchangeStatus::Credited && e.Credited)
        return text + " " + std::to_string(*e.Credited) + " Kč";
    if (e.Status == TExchangeStatus::Open || d.Steps.empty()) return text;
    const TRecordedStep& last = d.Steps.back();
    if (!StepMessage(last.Kind)) return text + " – " + StepText(last.Kind);
    if (!last.Detail.empty()) return text + " – " + Cut(last.Detail, kEndDetailChars);
    return text;
}

} // namespace

const char* StatusColour(TExchangeStatus status) {
    return kStatusColours[static_cast<int>(status)];
}

std::string GapText(std::int64_t ms) {
    if (ms < 0) ms = 0;
    if (ms < 1000) return "+" + std::to_string(ms) + " ms";
    if (ms < 60000) {
        std::int64_t tenths = (ms + 50) / 100;
        if (tenths < 600)
            return "+" + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
    }
    std::int64_t seconds = (ms + 500) / 1000;
    return "+" + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

TDiagram LayoutExchange(const TExchangeDetail& d) {
    using TAnchor = TDiagramText::TAnchor;
    TDiagram diagram;
    diagram.Width = kWidth;
    diagram.Exchange = d.Exchange.Id;
    diagram.Title = "Výměna " + std::to_string(d.Exchange.Id);

    const TParty parties[] = {TParty::Customer, TParty::Merchant, TParty::Gateway};
    for (TParty party : parties) {
        TDiagramLane lane;
        lane.Party = party;
        lane.X = LaneX(party);
        lane.Top = kLaneTop;
        lane.Title = Text(lane.X, 18, PartyText(party), TAnchor::Middle, 12);
        lane.Title.Bold = true;
        std::string address = party == TParty::Customer  ? d.Exchange.Customer
                              : party == TParty::Gateway ? d.Exchange.Gateway
                                                         : std::string();
        lane.Address = Text(lane.X, 34, address, TAnchor::Middle, 10);
        lane.Address.Colour = "#404040";
        diagram.Lanes.push_back(lane);
    }

    int y = kFirstArrow;
    std::optional<std::int64_t> previous;
    for (const TRecordedStep& step : d.Steps) {
        std::optional<TStepMessage> message = StepMessage(step.Kind);
        if (!message) continue;
        TDiagramArrow arrow;
        arrow.Kind = step.Kind;
        arrow.Message = *message;
        arrow.At = step.At;
        if (previous) {
            int gap = GapHeight(step.At - *previous);
            arrow.Gap = WaitText(step.At - *previous, y + gap / 2 + 4);
            y += gap;
        }
        arrow.X1 = LaneX(message->From);
        arrow.X2 = LaneX(message->To);
        arrow.Y = y;
        int back = arrow.X2 > arrow.X1 ? -kHeadLength : kHeadLength;
        const int head[6] = {arrow.X2, y, arrow.X2 + back, y - 4, arrow.X2 + back, y + 4};
        std::copy(std::begin(head), std::end(head), arrow.Head);
        char type[8];
        std::snprintf(type, sizeof type, "0x%02X", message->Type);
        arrow.Label = Text((arrow.X1 + arrow.X2) / 2, y - 6,
                           std::string(type) + " " + message->Meaning, TAnchor::Middle);
        arrow.Time = Text(kTimeX, y + 4, ClockText(step.At), TAnchor::Start, 10);
        diagram.Arrows.push_back(arrow);
        previous = step.At;
    }

    // The end: after the last arrow, as far below it as the exchange took to end.
    TDiagramEnd& end = diagram.End;
    end.Status = d.Exchange.Status;
    std::optional<std::int64_t> endAt = d.Exchange.Finished;
    if (diagram.Arrows.empty()) {
        y = kFirstArrow;
    } else if (endAt && previous && *endAt > *previous) {
        int gap = GapHeight(*endAt - *previous);
        end.Gap = WaitText(*endAt - *previous, y + gap / 2 + 4);
        y += gap;
    } else {
        y += kMinGap;
    }
    end.X = kLaneX[0] - 60;
    end.Width = kLaneX[2] + 50 - end.X;
    end.Y = y - kEndHeight / 2;
    end.Height = kEndHeight;
    end.Fill = StatusColour(end.Status);
    end.Text = Text(LaneX(TParty::Merchant), y + 4, EndText(d), TAnchor::Middle, 11);
    end.Text.Bold = true;
    end.Text.Colour = "#FFFFFF";
    if (endAt) end.Time = Text(kTimeX, y + 4, ClockText(*endAt), TAnchor::Start, 10);

    diagram.Height = y + kEndHeight;
    for (TDiagramLane& lane : diagram.Lanes) lane.Bottom = end.Y;
    return diagram;
}

} // namespace velkor
