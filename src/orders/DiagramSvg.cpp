// The SVG writer: one element per shape of the layout, texts in the fonts the window uses.
#include "orders/DiagramSvg.h"

#include <cstdio>

namespace velkor {
namespace {

// Lower-case ids for the data-party, data-from and data-to attributes. A value outside the three
// parties leaves the switch and gets the empty id.
const char* PartyId(TParty party) {
    switch (party) {
    case TParty::Customer:
        return "customer";
    case TParty::Merchant:
        return "merchant";
    case TParty::Gateway:
        return "gateway";
    }
    return "";
}

// An empty text writes no element at all, as for the merchant's blank address. cls becomes the
// class attribute, and only Text is escaped, so cls and Colour must hold no quote or ampersand.
void Write(std::ostream& out, const TDiagramText& t, const char* cls) {
    if (t.Text.empty()) return;
    const char* anchor = t.Anchor == TDiagramText::TAnchor::Middle ? "middle"
                         : t.Anchor == TDiagramText::TAnchor::End  ? "end"
                                                                   : "start";
    out << "<text class=\"" << cls << "\" x=\"" << t.X << "\" y=\"" << t.Y << "\" text-anchor=\""
        << anchor << "\" font-size=\"" << t.Size << "\" fill=\"" << t.Colour << "\""
        << (t.Bold ? " font-weight=\"bold\"" : "") << ">" << XmlEscape(t.Text) << "</text>\n";
}

} // namespace

// Works byte by byte: every byte of a multi-byte UTF-8 character is 0x80 or more, so it passes
// unchanged. For example, "a<b" becomes "a&lt;b". The apostrophe is kept as it is, which does no
// harm in text or in double-quoted attributes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Elements are written in painting order, the white rect first, so that lanes, arrows and the end
// box lie over it. The viewBox equals the width and height, so the layout's pixels map one to one.
void WriteSvg(std::ostream& out, const TDiagram& d) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << d.Width
        << "\" height=\"" << d.Height << "\" viewBox=\"0 0 " << d.Width << " " << d.Height
        << "\" font-family=\"Liberation Sans, Arial, sans-serif\">\n"
        << "<title>" << XmlEscape(d.Title) << "</title>\n"
        << "<rect width=\"" << d.Width << "\" height=\"" << d.Height << "\" fill=\"#FFFFFF\"/>\n";
    for (const TDiagramLane& lane : d.Lanes) {
        out << "<g class=\"lane\" data-party=\"" << PartyId(lane.Party) << "\">\n";
        Write(out, lane.Title, "title");
        Write(out, lane.Address, "address");
        out << "<line x1=\"" << lane.X << "\" y1=\"" << lane.Top << "\" x2=\"" << lane.X
            << "\" y2=\"" << lane.Bottom
            << "\" stroke=\"#909090\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>\n</g>\n";
    }
    for (const TDiagramArrow& a : d.Arrows) {
        char type[8];
        // "0x", two hex digits and the terminator fit the 8 bytes for types up to 0xFF; 0x58 gives
        // "0x58".
        std::snprintf(type, sizeof type, "0x%02X", a.Message.Type);
        out << "<g class=\"arrow\" data-step=\"" << StepName(a.Kind) << "\" data-type=\"" << type
            << "\" data-from=\"" << PartyId(a.Message.From) << "\" data-to=\""
            << PartyId(a.Message.To) << "\">\n";
        // Only arrows after the first carry a gap, the wait since the arrow above.
        if (a.Gap) Write(out, *a.Gap, "gap");
        // Head holds three x,y pairs, written as the triangle's points at the addressee's lane.
        out << "<line x1=\"" << a.X1 << "\" y1=\"" << a.Y << "\" x2=\"" << a.X2 << "\" y2=\"" << a.Y
            << "\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n"
            << "<polygon points=\"" << a.Head[0] << "," << a.Head[1] << " " << a.Head[2] << ","
            << a.Head[3] << " " << a.Head[4] << "," << a.Head[5] << "\" fill=\"#000000\"/>\n";
        Write(out, a.Label, "label");
        Write(out, a.Time, "time");
        out << "</g>\n";
    }
    const TDiagramEnd& e = d.End;
    out << "<g class=\"end\" data-status=\"" << StatusName(e.Status) << "\">\n";
    // Gap is absent when no arrow comes before the end or no later finish time is known; Time is
    // present only once the exchange has finished.
    if (e.Gap) Write(out, *e.Gap, "gap");
    out << "<rect x=\"" << e.X << "\" y=\"" << e.Y << "\" width=\"" << e.Width << "\" height=\""
        << e.Height << "\" rx=\"4\" fill=\"" << e.Fill << "\"/>\n";
    Write(out, e.Text, "label");
    if (e.Time) Write(out, *e.Time, "time");
    out << "</g>\n</svg>\n";
}

} // namespace velkor
