// The customer, the merchant's protocol and the gateway in one process, joined by a queue that
// stands in for loopback UDP: the whole exchange and each way it can fail, without sockets or
// real one-second waits. Then the customer and the gateway alone, fed frames by hand.
#include "Fakes.h"
#include "Keys.h"

#include "base/Convert.h"
#include "base/Cp1250.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "common/PaymentBlock.h"
#include "customer/Customer.h"
#include "gateway/Gateway.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "protocol/Merchant.h"
#include "rsa/RSA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

namespace velkor::peer {
namespace {

using test::CustomerKeys;
using test::GatewayKeys;
using test::MerchantKeys;

// The only host any Wire accepts, and the sender address passed to every Receive, so the peers
// need no other address.
const std::string kHost = "127.0.0.1";

// One queued datagram: Port decides which peer Exchange::Run hands Data to.
struct Packet {
    int Port = 0;
    Bytes Data;
};

// Every datagram goes to 127.0.0.1; the port says who gets it.
class Wire final : public ITransport {
public:
    // Holds the queue by reference, so the queue must be declared before the Wire and outlive it;
    // Exchange gives all three wires one queue, so delivery is first in, first out across every
    // sender.
    explicit Wire(std::deque<Packet>& queue) : FQueue(queue) {}
    void Send(const std::string& host, int port, const Bytes& data) override {
        // A wrong host throws instead of being dropped, so a peer that addresses anyone but kHost
        // fails the test at once.
        if (host != kHost) throw Exception("no route to '" + host + "'");
        FQueue.push_back({port, data});
    }

private:
    std::deque<Packet>& FQueue;
};

// The frame type recorded in ToMerchant, ToCustomer and ToGateway and compared with the mt
// constants when looking for a verdict.
int TypeOf(const Bytes& frame) {
    return HeaderNumber(frame, 1, 2);
}

// Matches whole lines only, so expected log lines must include their leading spaces and padding
// exactly.
bool Contains(const std::vector<Bytes>& lines, const Bytes& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Matches any line containing part, unlike Contains; an empty list gives false.
bool Said(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Baseline for the exchange tests: order lines are joined by CRLF, and the gateway key belongs to
// GatewayKeys, so the gateway can open the payment block unless a case swaps the key.
TCustomerSettings DefaultCustomer() {
    TCustomerSettings s;
    s.Order = "A;2;300\r\nB;10;50";
    s.PaymentText = Cz("Účet zákazníka 19-123456789/0800");
    s.GatewayPublicKey = GatewayKeys().PublicKey;
    return s;
}

// The identity must agree with what the merchant's FakeSettings produce, or the gateway answers
// IdentityErrorText; the port is where the gateway sends its replies.
TGatewaySettings DefaultGateway() {
    return {Cz("Virtuální Kramtex a.s.") + " 12345678 987654321", kMerchantPort};
}

class Exchange {
public:
    // Members are built in declaration order, not in this list's order: FQueue, the wires,
    // FKomunikace and FHashManager1 exist before Merchant, Customer and Gateway take references to
    // them, and the say lambdas push into vectors that are already built.
    Exchange(TCustomerSettings customer, TGatewaySettings gateway)
        : FMerchantWire(FQueue), FCustomerWire(FQueue), FGatewayWire(FQueue),
          FKomunikace(Clock, FMerchantWire),
          Merchant(MerchantLog, Settings, FKomunikace, FHashManager1),
          Customer(CustomerKeys(), std::move(customer), FCustomerWire,
                   [this](const std::string& s) { CustomerSaid.push_back(s); }),
          Gateway(GatewayKeys(), std::move(gateway), FGatewayWire,
                  [this](const std::string& s) { GatewaySaid.push_back(s); }) {
        // Set before Run, because the merchant needs its keys as soon as the customer's first
        // frame arrives.
        Merchant.MerchantPublicKey = MerchantKeys().PublicKey;
        Merchant.MerchantPrivateKey = SecretBytes(MerchantKeys().PrivateKey);
    }

    // Starts the customer and delivers datagrams until nobody has anything more to say,
    // stepping the clock to each time the merchant's outbox sends.
    void Run() {
        Customer.Start();
        for (;;) {
            // The clock only moves when no datagram is waiting, so every immediate reply is
            // delivered before any timed send of the outbox.
            if (FQueue.empty()) {
                std::optional<std::int64_t> next = FKomunikace.Outbox().NextDueMs();
                // Empty queue and nothing scheduled means the exchange is over; this is the only
                // normal exit.
                if (!next) break;
                // max keeps the fake clock from going back when a due time has already passed.
                Clock.Monotonic = std::max(Clock.Monotonic, *next);
                FKomunikace.Outbox().SendDue();
                continue;
            }
            // Copied before pop_front, which would invalidate a reference to the front element.
            Packet p = FQueue.front();
            FQueue.pop_front();
            switch (p.Port) {
            case kMerchantPort:
                // The type is recorded before delivery, so the lists keep the order in which peers
                // were handed frames.
                ToMerchant.push_back(TypeOf(p.Data));
                Merchant.Receive(p.Data, kHost);
                break;
            case kCustomerPort:
                ToCustomer.push_back(TypeOf(p.Data));
                Customer.Receive(p.Data, kHost);
                break;
            case kGatewayPort:
                ToGateway.push_back(TypeOf(p.Data));
                Gateway.Receive(p.Data, kHost);
                break;
            default:
                // FAIL() returns from Run, so no further datagrams are delivered after a
                // misaddressed one.
                FAIL() << "datagram to port " << p.Port;
            }
        }
    }

    test::FakeLog MerchantLog;
    test::FakeSettings Settings;
    test::FakeClock Clock;
    // Frame types each peer was handed, in order; the tests compare them with whole expected
    // sequences.
    std::vector<int> ToMerchant, ToCustomer, ToGateway;
    std::vector<std::string> CustomerSaid, GatewaySaid;

private:
    std::deque<Packet> FQueue;
    Wire FMerchantWire, FCustomerWire, FGatewayWire;
    TKomunikace FKomunikace;
    // Handed only to the merchant.
    THashManager FHashManager1;

public:
    // Declared after the private members, so they are constructed after the transport, the wires
    // and the hash manager they are given.
    TMerchant Merchant;
    TCustomer Customer;
    TGateway Gateway;
};

// --- the whole exchange ---------------------------------------------------------------------

TEST(PeerExchange, DefaultOrderIsCredited) {
    Exchange x(DefaultCustomer(), DefaultGateway());
    x.Run();
    // The merchant logs the total, then the credit line with the same amount the gateway reports
    // it sent in its 0x09.
    EXPECT_TRUE(Contains(x.MerchantLog.Lines, Cz("   Cena celkem  :       558 Kč")));
    EXPECT_TRUE(
        Contains(x.MerchantLog.Lines, Cz("   Na účet obchodníka byla připsána částka 558 Kč")));
    // The end line only follows an error verdict in the log, as the failure test checks; a
    // credited exchange has none.
    EXPECT_FALSE(Contains(x.MerchantLog.Lines, EndLine()));
    // Exact sequences: any extra, missing or reordered frame to any peer fails.
    EXPECT_EQ(x.ToMerchant, (std::vector<int>{0x63, 0x59, 0x4F, 0x5F, 0x09}));
    EXPECT_EQ(x.ToCustomer, (std::vector<int>{0x60}));
    EXPECT_EQ(x.ToGateway, (std::vector<int>{0x60, 0x58, 0x4F, 0x03}));
    EXPECT_EQ(x.Customer.Stage(), TCustomer::TStage::OrderSent);
    // The merchant holds the same symmetric key that the customer generated and sent.
    EXPECT_EQ(x.Merchant.Customer(kHost)->CustomerSymmetricKey.Get(), x.Customer.SymmetricKey());
    EXPECT_EQ(x.Gateway.Answers(), 1);
    EXPECT_TRUE(Said(x.GatewaySaid, "payment block opened: \"Účet zákazníka 19-123456789/0800\""));
    EXPECT_TRUE(Said(x.GatewaySaid, "sent 0x09 to 127.0.0.1:2004: credited 558 Kč"));
}

TEST(PeerExchange, CzechOrderAndPaymentTextsArriveIntact) {
    TCustomerSettings customer = DefaultCustomer();
    customer.Order = Cz("Čaj zelený;1;99\r\nŽluté tričko;2;250");
    customer.PaymentText = Cz("Karta č. 4111, držitel Šťastný");
    Exchange x(customer, DefaultGateway());
    x.Run();
    // The item line is checked through the same format string, so column widths are part of what
    // is verified.
    EXPECT_TRUE(Contains(x.MerchantLog.Lines,
                         Format(Cz("   %-30s %4d %10d Kč"), {Cz("Žluté tričko"), 2, 250})));
    EXPECT_TRUE(
        Contains(x.MerchantLog.Lines, Cz("   Na účet obchodníka byla připsána částka 557 Kč")));
    EXPECT_EQ(x.Gateway.Answers(), 1);
    EXPECT_TRUE(Said(x.GatewaySaid, "payment block opened: \"Karta č. 4111, držitel Šťastný\""));
}

struct Failure {
    const char* Name;
    // Alters the default customer, gateway and merchant settings before the exchange is built.
    std::function<void(TCustomerSettings&, TGatewaySettings&, test::FakeSettings&)> Tweak;
    std::function<Bytes()> Verdict; // the error text the customer receives as 0x16
    // Empty when the merchant stops before contacting the gateway at all.
    std::vector<int> ToGateway;     // what reached the gateway
};

class PeerExchangeFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(PeerExchangeFailures, ErrorReachesTheMerchantsLogAndTheCustomer) {
    TCustomerSettings customer = DefaultCustomer();
    TGatewaySettings gateway = DefaultGateway();
    test::FakeSettings settings;
    GetParam().Tweak(customer, gateway, settings);
    Exchange x(customer, gateway);
    // The tweaked settings replace the fixture's after construction but before Run.
    x.Settings = settings;
    x.Run();

    const Bytes verdict = GetParam().Verdict();
    // The verdict must appear as a whole line in the merchant's log, followed directly by the end
    // line.
    auto at = std::find(x.MerchantLog.Lines.begin(), x.MerchantLog.Lines.end(), verdict);
    ASSERT_NE(at, x.MerchantLog.Lines.end()) << Cp1250ToUtf8(verdict);
    ASSERT_NE(at + 1, x.MerchantLog.Lines.end());
    EXPECT_EQ(*(at + 1), EndLine());
    // The customer gets exactly two frames: the 0x60 and then the error as 0x16.
    EXPECT_EQ(x.ToCustomer, (std::vector<int>{0x60, 0x16}));
    EXPECT_EQ(x.Customer.Stage(), TCustomer::TStage::Answered);
    EXPECT_EQ(x.Customer.ErrorText(), verdict);
    EXPECT_TRUE(Said(x.CustomerSaid, "error text: " + Cp1250ToUtf8(verdict)));
    EXPECT_EQ(x.ToGateway, GetParam().ToGateway);
    // No failure may leave a credit line anywhere in the log.
    for (const Bytes& line : x.MerchantLog.Lines)
        EXPECT_EQ(line.find(Cz("připsána")), Bytes::npos) << Cp1250ToUtf8(line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeerExchangeFailures,
    ::testing::Values(Failure{"Tampered",
                              [](TCustomerSettings& c, TGatewaySettings&, test::FakeSettings&) {
                                  // ToGateway is empty in this case: the merchant refuses the
                                  // tampered exchange itself and never contacts the gateway.
                                  c.Tamper = true;
                              },
                              [] { return DigestErrorText(); },
                              {}},
                      Failure{"MerchantNameChanged",
                              [](TCustomerSettings&, TGatewaySettings&, test::FakeSettings& s) {
                                  // Only the merchant's side changes, so the identity digest it
                                  // sends no longer matches the gateway's expectation.
                                  s.Fields[TSetting::CompanyName] = Cz("Jiná firma s.r.o.");
                              },
                              [] { return TGateway::IdentityErrorText(); },
                              {0x60, 0x58, 0x4F, 0x03}},
                      Failure{"GatewayExpectsAnotherTaxId",
                              [](TCustomerSettings&, TGatewaySettings& g, test::FakeSettings&) {
                                  // Only the last number of the gateway's identity differs from
                                  // the default.
                                  g.Identity = Cz("Virtuální Kramtex a.s.") + " 12345678 111111111";
                              },
                              [] { return TGateway::IdentityErrorText(); },
                              {0x60, 0x58, 0x4F, 0x03}},
                      Failure{"PaymentSealedForAnotherGateway",
                              [](TCustomerSettings& c, TGatewaySettings&, test::FakeSettings&) {
                                  // The payment block is sealed with the customer's own public
                                  // key, so the gateway's private key cannot open it.
                                  c.GatewayPublicKey = CustomerKeys().PublicKey;
                              },
                              [] { return TGateway::PaymentErrorText(); },
                              {0x60, 0x58, 0x4F, 0x03}},
                      Failure{"NegativeTotal",
                              [](TCustomerSettings&, TGatewaySettings&, test::FakeSettings& s) {
                                  // A negative postage large enough to make the total negative,
                                  // which the gateway refuses.
                                  s.Fields[TSetting::Postage] = "-1000";
                              },
                              [] { return TGateway::AmountErrorText(); },
                              {0x60, 0x58, 0x4F, 0x03}}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- the customer alone ---------------------------------------------------------------------

class CustomerAlone : public ::testing::Test {
protected:
    // Declared before wire, which keeps a reference to it.
    std::deque<Packet> queue;
    Wire wire{queue};
    std::vector<std::string> said;
    TCustomer::TSay say = [this](const std::string& s) { said.push_back(s); };
};

TEST_F(CustomerAlone, OrderTooLongForOneDatagramIsRefusedBeforeAnythingIsSent) {
    TCustomerSettings settings = DefaultCustomer();
    // Forty extra CRLF lines push the order message past one datagram.
    for (int i = 0; i < 40; ++i) settings.Order += "\r\nZbozi cislo " + std::to_string(i) + ";1;1";
    TCustomer customer(CustomerKeys(), settings, wire, say);
    try {
        customer.Start();
        FAIL() << "started";
    } catch (const Exception& e) {
        // Start throws before sending, so the queue stays empty and the stage stays Idle.
        EXPECT_NE(e.Message().find("the order message would be "), std::string::npos);
        EXPECT_NE(e.Message().find("more than the 2048 of one datagram"), std::string::npos);
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(customer.Stage(), TCustomer::TStage::Idle);
}

// With a short order the merchant's forward to the gateway (the payment block and the identity
// envelope) is the longer message, so a growing payment text is first refused for it.
TEST_F(CustomerAlone, PaymentTextTooLongForTheMerchantsForwardIsRefused) {
    TCustomerSettings settings = DefaultCustomer();
    settings.Order = "A;1;1";
    std::string message;
    // Each length gets a fresh customer; the loop ends at the first refusal, and if none occurs in
    // the range the message stays empty and the prefix check fails.
    for (std::size_t n = 200; n < 600 && message.empty(); ++n) {
        settings.PaymentText = Bytes(n, 'p');
        TCustomer customer(CustomerKeys(), settings, wire, say);
        try {
            customer.Start();
            // Frames from a start that fitted are dropped, so only a refused start can leave
            // something for the final check.
            queue.clear();
        } catch (const Exception& e) {
            message = e.Message();
        }
    }
    // rfind with position 0 checks that the message begins with this text.
    EXPECT_EQ(
        message.rfind("the merchant's forward of the payment block to the gateway would be ", 0),
        0u)
        << message;
    EXPECT_TRUE(queue.empty());
}

TEST_F(CustomerAlone, LargestOrderThatFitsIsSent) {
    TCustomerSettings settings = DefaultCustomer();
    // The default settings must start without throwing before the search begins.
    TCustomer probe(CustomerKeys(), settings, wire, say);
    probe.Start();
    queue.clear();
    // Grow the order until it no longer fits; the last size that fitted went out whole.
    std::size_t fits = 0;
    // Steps of 16 bytes; fits keeps the last size that started, and break stops at the first
    // refusal.
    for (std::size_t extra = 0; extra < 2048; extra += 16) {
        settings.Order = "A;1;1\r\n" + Bytes(extra, 'x') + ";1;1";
        TCustomer customer(CustomerKeys(), settings, wire, say);
        try {
            customer.Start();
            fits = extra;
        } catch (const Exception&) {
            break;
        }
    }
    EXPECT_GT(fits, 200u);
    settings.Order = "A;1;1\r\n" + Bytes(fits, 'x') + ";1;1";
    TCustomer customer(CustomerKeys(), settings, wire, say);
    customer.Start();
    queue.clear();
    // The merchant key reply makes the customer send its next two frames.
    customer.Receive(MakeFrame(mtKeyReply, ToFormat(MerchantKeys().PublicKey, fmtHEX)), kHost);
    ASSERT_EQ(queue.size(), 2u);
    // The second frame, carrying the order, is within one datagram even at the largest size that
    // fits.
    EXPECT_LE(queue[1].Data.size(), 2048u);
    Bytes forward;
    // The order opened by the merchant's keys and the customer's symmetric key must equal the
    // order that was set.
    EXPECT_EQ(OpenDualFrame(queue[1].Data, MerchantKeys().PublicKey, MerchantKeys().PrivateKey,
                            customer.SymmetricKey(), forward),
              settings.Order);
}

TEST_F(CustomerAlone, BadMerchantKeyEndsTheExchange) {
    TCustomer customer(CustomerKeys(), DefaultCustomer(), wire, say);
    customer.Start();
    queue.clear();
    // A hex-formatted non-key: the customer fails and sends nothing.
    customer.Receive(MakeFrame(mtKeyReply, ToFormat("not a key", fmtHEX)), kHost);
    EXPECT_EQ(customer.Stage(), TCustomer::TStage::Failed);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(Said(said, "*** Public key not valid"));
}

TEST_F(CustomerAlone, StrayAndBrokenDatagramsAreToldAndIgnored) {
    TCustomer customer(CustomerKeys(), DefaultCustomer(), wire, say);
    customer.Start();
    queue.clear();
    // Empty, unparsable and well-formed-but-unexpected frames: each is reported and none changes
    // the stage.
    customer.Receive("", kHost);
    customer.Receive("zz0000", kHost);
    customer.Receive("140000", kHost);
    EXPECT_TRUE(Said(said, "*** '$' is not a valid integer value"));
    EXPECT_TRUE(Said(said, "*** '$zz' is not a valid integer value"));
    EXPECT_TRUE(Said(said, "received 0x14 from 127.0.0.1 (6 bytes): not a message for the "
                           "customer, ignored"));
    EXPECT_EQ(customer.Stage(), TCustomer::TStage::KeySent);
    EXPECT_TRUE(queue.empty());
    // The exchange still goes on.
    customer.Receive(MakeFrame(mtKeyReply, ToFormat(MerchantKeys().PublicKey, fmtHEX)), kHost);
    EXPECT_EQ(customer.Stage(), TCustomer::TStage::OrderSent);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(TypeOf(queue[0].Data), 0x59);
    EXPECT_EQ(TypeOf(queue[1].Data), 0x4F);
    // The first frame carries the symmetric key RSA-enciphered for the merchant.
    EXPECT_EQ(ParseRsaFrame(queue[0].Data, MerchantKeys().PublicKey, MerchantKeys().PrivateKey),
              customer.SymmetricKey());
    EXPECT_EQ(customer.SymmetricKey().size(), 24u);
}

// --- the gateway alone ----------------------------------------------------------------------

// The merchant's side of one exchange with the gateway, written by hand.
class GatewayAlone : public ::testing::Test {
protected:
    // Twenty-four bytes, the same length as the customer's symmetric key.
    const Bytes key = "merchant symmetric key!!";

    void Send(const Bytes& frame) { gateway.Receive(frame, kHost); }
    void Begin() {
        // The gateway answers this with its own key frame, which stays in the queue.
        Send(MakeFrame(mtKeyReply, ToFormat(MerchantKeys().PublicKey, fmtHEX)));
        TRSA rsa;
        // The symmetric key is enciphered under the gateway's 512-bit public key, as the merchant
        // would send it.
        rsa.SetKeyBits(TKeyBits::kb0512);
        rsa.SetPublicKey(GatewayKeys().PublicKey);
        Send(MakeFrame(mtGatewaySymmetricKey, ToFormat(rsa.PublicEncipher(key), fmtHEX)));
    }
    void Order(const Bytes& identity = kIdentityDigest) {
        Bytes block = MakePaymentBlockFor("pay");
        // The four hex digits give the payment block's length, which tells the gateway where the
        // block ends and the envelope starts.
        Send("4F" + IntToHex(static_cast<std::uint32_t>(block.size()), 4) + block +
             BuildEnvelope(identity, key, GatewayKeys().PublicKey));
    }
    void Total(const Bytes& total) {
        Send(MakeFrame(mtTotal,
                       ToFormat(SealEnvelope(total, key, GatewayKeys().PublicKey), fmtHEX)));
    }
    // The verdict of the last 0x09, opened as the merchant opens it.
    Bytes Verdict() {
        // Searched from the newest frame, so after several exchanges the latest verdict is
        // returned.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            if (TypeOf(it->Data) == mtCredit)
                return OpenEnvelopeFrame(it->Data, key, MerchantKeys().PublicKey,
                                         MerchantKeys().PrivateKey);
        // ADD_FAILURE does not stop the test; the empty result then fails the caller's comparison
        // too.
        ADD_FAILURE() << "no 0x09";
        return {};
    }
    static Bytes MakePaymentBlockFor(const Bytes& text) {
        return MakePaymentBlock(text, GatewayKeys().PublicKey);
    }

    // SHA-0 of the CP1250 bytes of "Virtuální Kramtex a.s. 12345678 987654321", computed apart
    // from this code.
    static inline const Bytes kIdentityDigest = "418139ED84C7C7DE528BDC52A222966506EDB165";

    std::deque<Packet> queue;
    Wire wire{queue};
    std::vector<std::string> said;
    // Declared last, after the queue, wire and said it uses.
    TGateway gateway{GatewayKeys(), DefaultGateway(), wire,
                     [this](const std::string& s) { said.push_back(s); }};
};

TEST_F(GatewayAlone, ExpectedIdentityDigestIsSha0OfTheWindowDefaults) {
    // The gateway derives its expected digest from DefaultGateway's identity.
    EXPECT_EQ(gateway.ExpectedDigest(), kIdentityDigest);
}

TEST_F(GatewayAlone, AnswersTheMerchantsKeyWithItsOwnOnTheMerchantsPort) {
    Send(MakeFrame(mtKeyReply, ToFormat(MerchantKeys().PublicKey, fmtHEX)));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].Port, kMerchantPort);
    // The reply goes to the merchant's port and carries the gateway's public key in hex.
    EXPECT_EQ(queue[0].Data, MakeFrame(mtGatewayKey, ToFormat(GatewayKeys().PublicKey, fmtHEX)));
}

struct TotalCase {
    Bytes Total;
    std::function<Bytes()> Verdict;
};

// Each case gets a fresh GatewayAlone fixture and runs one whole exchange.
class GatewayTotals : public GatewayAlone, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(GatewayTotals, CreditsOnlyAWholeNonNegativeAmount) {
    Begin();
    Order();
    Total(GetParam().Total);
    EXPECT_EQ(Verdict(), GetParam().Verdict());
    // One verdict per exchange, whether credit or refusal.
    EXPECT_EQ(gateway.Answers(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayTotals,
    ::testing::Values(TotalCase{"558", [] { return Bytes("558"); }},
                      TotalCase{"0", [] { return Bytes("0"); }},
                      TotalCase{"2147483647", [] { return Bytes("2147483647"); }},
                      TotalCase{"2147483648", [] { return TGateway::AmountErrorText(); }},
                      TotalCase{"-5", [] { return TGateway::AmountErrorText(); }},
                      TotalCase{"12a", [] { return TGateway::AmountErrorText(); }},
                      TotalCase{" 12", [] { return TGateway::AmountErrorText(); }},
                      TotalCase{"", [] { return TGateway::AmountErrorText(); }},
                      TotalCase{"$22E", [] { return TGateway::AmountErrorText(); }}));

TEST_F(GatewayAlone, TotalWithoutAnOrderIsRefused) {
    Begin();
    Total("558");
    // A total with no order in this exchange is still answered, with a refusal.
    EXPECT_EQ(Verdict(), TGateway::NoOrderErrorText());
}

TEST_F(GatewayAlone, FirstFailureIsTheVerdictAndANewExchangeStartsClean) {
    Begin();
    // An all-zero digest fails the identity check first.
    Order("0000000000000000000000000000000000000000");
    Total("-5"); // a second failure does not replace the first
    EXPECT_EQ(Verdict(), TGateway::IdentityErrorText());
    EXPECT_TRUE(Said(said, "*** identity digest \"0000000000000000000000000000000000000000\" does "
                           "not match the expected " +
                               kIdentityDigest));
    // A new key exchange starts clean: the earlier failure does not carry over, and Answers counts
    // both verdicts.
    Begin();
    Order();
    Total("558");
    EXPECT_EQ(Verdict(), "558");
    EXPECT_EQ(gateway.Answers(), 2);
}

TEST_F(GatewayAlone, EnvelopeWithADigestErrorIsTheVerdict) {
    Begin();
    Bytes block = MakePaymentBlockFor("pay");
    // The identity sealed right, but its digest under another public key.
    Send("4F" + IntToHex(static_cast<std::uint32_t>(block.size()), 4) + block +
         BuildEnvelope(kIdentityDigest, key, CustomerKeys().PublicKey));
    Total("558");
    EXPECT_EQ(Verdict(), DigestErrorText());
}

TEST_F(GatewayAlone, OrderUnderAnotherSymmetricKeyIsRefused) {
    Begin();
    Bytes block = MakePaymentBlockFor("pay");
    Send("4F" + IntToHex(static_cast<std::uint32_t>(block.size()), 4) + block +
         BuildEnvelope(kIdentityDigest, "some other key", GatewayKeys().PublicKey));
    Total("558");
    Bytes verdict = Verdict();
    // Only the error prefix is checked, not the exact text.
    EXPECT_EQ(verdict.substr(0, 4), "*** ") << Cp1250ToUtf8(verdict);
    EXPECT_NE(verdict, "558");
}

TEST_F(GatewayAlone, BrokenDatagramsAreToldAndTheGatewayGoesOn) {
    Begin();
    Order();
    std::size_t before = queue.size();
    // The junk covers empty, non-hex, truncated, wrongly sized and unexpected frames.
    for (const Bytes& junk : {Bytes(), Bytes("zz"), Bytes("4F"), Bytes("4F0002AB"),
                              Bytes("030004ABCD"), Bytes("600002zz"), Bytes("580000")})
        Send(junk);
    EXPECT_TRUE(Said(said, "*** '$' is not a valid integer value"));
    // The broken 0x03 has been answered with its fault, so the exchange is over; a new one
    // goes through as ever.
    EXPECT_EQ(queue.size(), before + 1);
    Begin();
    Order();
    Total("558");
    EXPECT_EQ(Verdict(), "558");
}

TEST_F(GatewayAlone, InvalidMerchantKeyGetsNoAnswer) {
    // A key with the wrong length gets no reply at all, only a report.
    Send(MakeFrame(mtKeyReply, ToFormat("++2++E:short", fmtHEX)));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(Said(said, "*** Public key has incorrect length"));
}

} // namespace
} // namespace velkor::peer
