// The exchange diagram's layout and its SVG: lanes with the parties' addresses, one arrow per
// message in the order of the book with its type and Czech meaning, gaps that grow with the
// wait, and the end in the colour of the status with what ended it. Also the Czech names the
// viewers show in place of the book's identifiers.
#include "orders/ExchangeDiagram.h"
#include "orders/DiagramSvg.h"
#include "orders/ExchangeText.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace velkor {
namespace {

using K = TStepKind;

// Builds exchange 7 whose steps carry no detail except the last, which gets lastDetail; steps must
// not be empty, since back() is used. Finished is the last step's time unless the status is Open.
TExchangeDetail Detail(TExchangeStatus status, std::vector<std::pair<std::int64_t, K>> steps,
                       std::string lastDetail = {}) {
    TExchangeDetail d;
    d.Exchange.Id = 7;
    d.Exchange.Customer = "127.0.0.2";
    d.Exchange.Gateway = "127.0.0.9";
    d.Exchange.Status = status;
    for (auto [at, kind] : steps) d.Steps.push_back({at, kind, {}});
    d.Steps.back().Detail = std::move(lastDetail);
    if (status != TExchangeStatus::Open) d.Exchange.Finished = d.Steps.back().At;
    return d;
}

// A credited exchange with its key exchange: 20 ms hops, and a gateway that took 2 s.
TExchangeDetail Credited() {
    // Hops are 20 ms apart, but the gateway key arrives 2000 ms after the order (1060 to 3060),
    // followed by 1000 ms waits before the payment and the total.
    TExchangeDetail d = Detail(TExchangeStatus::Credited,
                               {{1000, K::CustomerKeyReceived},
                                {1020, K::MerchantKeySent},
                                {1040, K::CustomerSymmetricKeyReceived},
                                {1060, K::OrderReceived},
                                {3060, K::GatewayKeyReceived},
                                {3080, K::SymmetricKeySent},
                                {4080, K::PaymentSent},
                                {5080, K::TotalSent},
                                {5100, K::Credited}},
                               "558");
    // The credited amount feeds the end text.
    d.Exchange.Credited = 558;
    return d;
}

std::vector<std::string> Labels(const TDiagram& d) {
    std::vector<std::string> labels;
    for (const TDiagramArrow& a : d.Arrows) labels.push_back(a.Label.Text);
    return labels;
}

// Returns -1 when no lane has the party, which then fails any comparison with an arrow end.
int LaneX(const TDiagram& d, TParty party) {
    for (const TDiagramLane& lane : d.Lanes)
        if (lane.Party == party) return lane.X;
    return -1;
}

TEST(ExchangeDiagram, CreditedExchangeHasThreeLanesAnArrowPerMessageAndItsVerdict) {
    TDiagram d = LayoutExchange(Credited());
    // Lanes run customer, merchant, gateway from left to right. The merchant lane has an empty
    // address, since the detail gives it none.
    ASSERT_EQ(d.Lanes.size(), 3u);
    EXPECT_EQ(d.Lanes[0].Title.Text, "zákazník");
    EXPECT_EQ(d.Lanes[0].Address.Text, "127.0.0.2");
    EXPECT_EQ(d.Lanes[1].Title.Text, "obchodník");
    EXPECT_EQ(d.Lanes[1].Address.Text, "");
    EXPECT_EQ(d.Lanes[2].Title.Text, "brána");
    EXPECT_EQ(d.Lanes[2].Address.Text, "127.0.0.9");
    EXPECT_LT(d.Lanes[0].X, d.Lanes[1].X);
    EXPECT_LT(d.Lanes[1].X, d.Lanes[2].X);

    // One label per step, type then Czech meaning, in the book's order; the Credited step is drawn
    // as the verdict.
    EXPECT_EQ(Labels(d),
              (std::vector<std::string>{
                  "0x63 veřejný klíč zákazníka", "0x60 veřejný klíč obchodníka",
                  "0x59 symetrický klíč zákazníka", "0x4F objednávka", "0x5F veřejný klíč brány",
                  "0x58 symetrický klíč", "0x4F platba", "0x03 celková částka", "0x09 verdikt"}));
    // Each arrow runs from its sender's lane to its addressee's, below the one before.
    const std::pair<TParty, TParty> ways[] = {
        {TParty::Customer, TParty::Merchant}, {TParty::Merchant, TParty::Customer},
        {TParty::Customer, TParty::Merchant}, {TParty::Customer, TParty::Merchant},
        {TParty::Gateway, TParty::Merchant},  {TParty::Merchant, TParty::Gateway},
        {TParty::Merchant, TParty::Gateway},  {TParty::Merchant, TParty::Gateway},
        {TParty::Gateway, TParty::Merchant}};
    // Arrows are matched to ways by index, so exactly nine arrows are needed, as the labels check
    // above already requires.
    for (std::size_t i = 0; i < d.Arrows.size(); ++i) {
        EXPECT_EQ(d.Arrows[i].X1, LaneX(d, ways[i].first)) << i;
        EXPECT_EQ(d.Arrows[i].X2, LaneX(d, ways[i].second)) << i;
        EXPECT_EQ(d.Arrows[i].Head[0], d.Arrows[i].X2) << "the head is at the addressee";
        if (i > 0) {
            EXPECT_GT(d.Arrows[i].Y, d.Arrows[i - 1].Y) << i;
        }
    }
    // The gap shows the wait: the gateway's 2 s leaves more room than a 20 ms hop.
    int hop = d.Arrows[1].Y - d.Arrows[0].Y;
    int wait = d.Arrows[4].Y - d.Arrows[3].Y;
    EXPECT_GT(wait, hop + 25);
    // The wait text sits on arrow 4 after the 2 s wait, and not on the first arrow, which has
    // nothing before it.
    ASSERT_TRUE(d.Arrows[4].Gap);
    EXPECT_EQ(d.Arrows[4].Gap->Text, "+2,0 s");
    EXPECT_FALSE(d.Arrows[0].Gap);
    EXPECT_EQ(d.Arrows[0].Time.Text.size(), 12u) << d.Arrows[0].Time.Text; // 10:15:03,412

    // The end shows the credited amount in the status colour below the last arrow, and every lane
    // stops at it.
    EXPECT_EQ(d.End.Status, TExchangeStatus::Credited);
    EXPECT_EQ(d.End.Text.Text, "připsáno 558 Kč");
    EXPECT_EQ(d.End.Fill, StatusColour(TExchangeStatus::Credited));
    EXPECT_GT(d.End.Y, d.Arrows.back().Y);
    EXPECT_GE(d.Height, d.End.Y + d.End.Height);
    for (const TDiagramLane& lane : d.Lanes) EXPECT_EQ(lane.Bottom, d.End.Y);
}

// One DiagramEnds case: the exchange, its expected first label, arrow count and end text. Name
// becomes the test's name.
struct EndCase {
    const char* Name;
    TExchangeDetail Exchange;
    std::string FirstLabel;
    std::size_t Arrows;
    std::string EndText;
};

class DiagramEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(DiagramEnds, StartAtTheFirstRecordedMessageAndEndWithWhatEndedIt) {
    // There can be fewer arrows than steps: the gateway timeout case has two steps but one arrow.
    TDiagram d = LayoutExchange(GetParam().Exchange);
    ASSERT_EQ(d.Arrows.size(), GetParam().Arrows);
    EXPECT_EQ(d.Arrows.front().Label.Text, GetParam().FirstLabel);
    EXPECT_EQ(d.End.Text.Text, GetParam().EndText);
    EXPECT_EQ(d.End.Fill, StatusColour(GetParam().Exchange.Exchange.Status));
    // The end shows a time only when the exchange is finished, so the open case has none.
    EXPECT_EQ(d.End.Time.has_value(), GetParam().Exchange.Exchange.Finished.has_value());
}

// The cases cover an open older book, a gateway timeout, a refusal with its text, a replay, a
// digest error, and a closing text of 70 characters cut to 60 plus an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    ExchangeDiagram, DiagramEnds,
    ::testing::Values(
        // A book written before the key exchange was recorded: from the order on.
        EndCase{
            "OlderBook",
            Detail(TExchangeStatus::Open, {{0, K::OrderReceived}, {900, K::GatewayKeyReceived}}),
            "0x4F objednávka", 2, "otevřená"},
        EndCase{"GatewayTimeout",
                Detail(TExchangeStatus::Interrupted,
                       {{0, K::OrderReceived}, {30000, K::GatewayTimeout}}),
                "0x4F objednávka", 1, "přerušená – brána neodpověděla včas"},
        EndCase{"Refused",
                Detail(TExchangeStatus::Refused,
                       {{0, K::OrderReceived}, {10, K::PaymentSent}, {20, K::Refused}},
                       "*** Chyba identity obchodníka"),
                "0x4F objednávka", 3, "odmítnuto – *** Chyba identity obchodníka"},
        // Refused at once: its payment block had gone to the gateway before.
        EndCase{"Replayed",
                Detail(TExchangeStatus::Refused,
                       {{0, K::CustomerKeyReceived}, {10, K::OrderReceived}, {10, K::Replayed}},
                       "*** Chyba: platba již byla odeslána"),
                "0x63 veřejný klíč zákazníka", 2, "odmítnuto – opakovaná platba odmítnuta"},
        EndCase{"DigestError",
                Detail(TExchangeStatus::DigestError,
                       {{0, K::CustomerKeyReceived}, {5, K::OrderDigestError}}),
                "0x63 veřejný klíč zákazníka", 2, "chyba digestu"},
        EndCase{"LongClosingText",
                Detail(TExchangeStatus::Refused, {{0, K::OrderReceived}, {1, K::GatewayClosed19}},
                       std::string(70, 'x')),
                "0x4F objednávka", 2, "odmítnuto – " + std::string(60, 'x') + "…"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ExchangeDiagram, WaitsAreWrittenAsAReaderSaysThem) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "+0 ms"},       {999, "+999 ms"},      {1000, "+1,0 s"},       {1949, "+1,9 s"},
        {59949, "+59,9 s"}, {59950, "+1 min 0 s"}, {125000, "+2 min 5 s"}, {-5, "+0 ms"},
    };
    // Below 1000 ms the text is whole milliseconds. Up to a minute it is seconds with one decimal
    // after a comma, cut rather than rounded, so 1949 gives 1,9. 59949 still gives +59,9 s while
    // 59950 already gives +1 min 0 s, and a negative wait shows as +0 ms.
    for (auto [ms, text] : cases) EXPECT_EQ(GapText(ms), text) << ms;
}

TEST(ExchangeDiagram, SvgEscapesTheTextsOfPeers) {
    TExchangeDetail x = Detail(TExchangeStatus::Refused, {{0, K::OrderReceived}, {1, K::Refused}},
                               "*** <b>\"A&B\"</b>");
    std::ostringstream svg;
    // The refusal text comes from a peer and passes straight into the SVG.
    WriteSvg(svg, LayoutExchange(x));
    EXPECT_NE(svg.str().find("*** &lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;"), std::string::npos)
        << svg.str();
    // No raw tag from that text survives.
    EXPECT_EQ(svg.str().find("<b>"), std::string::npos);
    // The document ends with the closing svg tag and a newline, seven characters.
    EXPECT_EQ(svg.str().rfind("</svg>\n"), svg.str().size() - 7);
}

TEST(ExchangeText, EveryStepAndStatusHasItsOwnCzechName) {
    std::set<std::string> steps;
    // Covers every kind from 0 to CustomerSymmetricKeyReceived, and each Czech text must differ
    // from the identifier StepName gives.
    for (int k = 0; k <= static_cast<int>(K::CustomerSymmetricKeyReceived); ++k) {
        std::string text = StepText(static_cast<K>(k));
        EXPECT_NE(text, StepName(static_cast<K>(k)));
        steps.insert(text);
    }
    // The two closings of the gateway share their name; the diagram tells them by their type.
    EXPECT_EQ(steps.size(), static_cast<std::size_t>(K::CustomerSymmetricKeyReceived));
    EXPECT_STREQ(StepText(K::OrderReceived), "objednávka");
    EXPECT_STREQ(StepText(K::Credited), "připsáno");
    EXPECT_STREQ(StatusText(TExchangeStatus::Credited), "připsáno");
    // A gateway timeout has no message and so no arrow, while the symmetric key step maps to the
    // type shown on its label.
    EXPECT_FALSE(StepMessage(K::GatewayTimeout));
    EXPECT_EQ(StepMessage(K::SymmetricKeySent)->Type, 0x58);
}

} // namespace
} // namespace velkor
