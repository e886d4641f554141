// The gateway's cases. Every check of an exchange that fails becomes its verdict (the first
// one wins), sent back sealed with the merchant's symmetric key once the total has arrived.
#include "gateway/Gateway.h"

#include "base/Convert.h"
#include "base/Cp1250.h"
#include "base/Exception.h"
#include "base/Wipe.h"
#include "common/PaymentBlock.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "protocol/Komunikace.h"
#include "rsa/RSA.h"

namespace velkor::peer {
namespace {

// Formats a message type for the log as "0x" and two hex digits, so type 3 reads "0x03" in the
// arrival line.
std::string TypeName(int type) {
    return "0x" + IntToHex(static_cast<std::uint32_t>(type), 2);
}

// Gives the arrival line its description. Any type other than the four that Receive dispatches is
// labelled as ignored, which matches Receive's default branch.
std::string What(int type) {
    switch (type) {
    case mtKeyReply:
        return "the merchant's public key";
    case mtGatewaySymmetricKey:
        return "the merchant's symmetric key";
    case mtOrder:
        return "the payment block and the merchant's identity";
    case mtTotal:
        return "the total";
    default:
        return "not a message for the gateway, ignored";
    }
}

// An opened text that begins with "***" is an error the merchant passed on. A shorter or empty
// text compares unequal, so it is not taken as an error.
bool IsErrorText(const Bytes& text) {
    return text.compare(0, 3, "***") == 0;
}

// A whole, non-negative number of Kč in decimal, as the merchant writes its total.
bool IsAmount(const Bytes& text) {
    // Ten digits at most, so stoll cannot overflow. The value must also fit in 0x7FFFFFFF:
    // "2147483647" passes and "2147483648" fails. "0" and "007" pass; "", "-5" and "1.5" fail.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != Bytes::npos)
        return false;
    return std::stoll(text) <= 0x7FFFFFFF;
}

// Converts the CP1250 text to UTF-8 for the log and wraps it in quotes, so an empty text still
// shows as "".
std::string Quoted(const Bytes& cp1250) {
    std::string quoted = "\"";
    quoted += Cp1250ToUtf8(cp1250);
    quoted += '"';
    return quoted;
}

} // namespace

// Each error text is built once, on first use, and the same object is returned afterwards.
const Bytes& TGateway::IdentityErrorText() {
    static const Bytes text = Cz("*** Chyba: Identita obchodníka nesouhlasí !!!");
    return text;
}

const Bytes& TGateway::PaymentErrorText() {
    static const Bytes text = Cz("*** Chyba: Platební údaje zákazníka nelze ověřit !!!");
    return text;
}

const Bytes& TGateway::AmountErrorText() {
    static const Bytes text = Cz("*** Chyba: Částka k připsání není platné číslo !!!");
    return text;
}

const Bytes& TGateway::NoOrderErrorText() {
    static const Bytes text = Cz("*** Chyba: Platební brána nedostala platební údaje !!!");
    return text;
}

TGateway::TGateway(TKeyPair keys, TGatewaySettings settings, ITransport& transport, TSay say)
    : FKeys(std::move(keys)), FSettings(std::move(settings)), FTransport(transport),
      FSay(std::move(say)) {
    // The identity is digested once here. Order compares every identity the merchant sends against
    // this hex text.
    THashManager hash(nullptr);
    hash.SetAlgorithm("Secure Hash Algorithm");
    hash.HashText(FSettings.Identity);
    FExpectedDigest = hash.DigestText(fmtHEX);
}

TGateway::~TGateway() {
    SecureWipe(FKeys.PrivateKey);
}

const Bytes& TGateway::PaymentText() const {
    static const Bytes none;
    return FNow ? FNow->PaymentText : none;
}

void TGateway::Receive(const Bytes& frame, const std::string& fromIP) {
    // Each merchant address has an exchange of its own, so that merchants that run side by side
    // (one address each) are served at once.
    FNow = &FExchanges[fromIP];
    try {
        // The type is the hex number in the frame's first two characters. If it cannot be read, as
        // with "Z1", no arrival line is said, only the "***" line from the handler below.
        int type = HeaderNumber(frame, 1, 2);
        FSay("received " + TypeName(type) + " from " + fromIP + " (" +
             std::to_string(frame.size()) + " bytes): " + What(type));
        switch (type) {
        case mtKeyReply:
            MerchantKey(frame, fromIP);
            break;
        case mtGatewaySymmetricKey:
            MerchantSymmetricKey(frame);
            break;
        case mtOrder:
            Order(frame);
            break;
        case mtTotal:
            Total(frame, fromIP);
            break;
        default:
            break;
        }
    } catch (const Exception& e) {
        FSay("*** " + Cp1250ToUtf8(e.Message()));
    }
}

void TGateway::MerchantKey(const Bytes& frame, const std::string& fromIP) {
    std::string key = ParsePlainFrame(frame);
    // The key is loaded into a throwaway TRSA first. A key that fails to load throws here, before
    // the exchange is reset or any reply is sent.
    TRSA check(nullptr);
    check.SetKeyBits(TKeyBits::kb0512);
    check.SetPublicKey(key);

    FNow->MerchantPublicKey = key;
    FNow->MerchantSymmetricKey.Wipe();
    FNow->HaveOrder = false;
    FNow->PaymentText.clear();
    FNow->Failure.clear();
    FTransport.Send(fromIP, FSettings.MerchantPort,
                    MakeFrame(mtGatewayKey, ToFormat(FKeys.PublicKey, fmtHEX)));
    FSay("sent 0x5F to " + fromIP + ":" + std::to_string(FSettings.MerchantPort) +
         ": the gateway's public key");
}

void TGateway::MerchantSymmetricKey(const Bytes& frame) {
    // The old key is wiped before the new one replaces it.
    FNow->MerchantSymmetricKey.Wipe();
    FNow->MerchantSymmetricKey =
        SecretBytes(ParseRsaFrame(frame, FKeys.PublicKey, FKeys.PrivateKey));
    FSay("symmetric key of " + std::to_string(FNow->MerchantSymmetricKey.size()) + " bytes taken");
}

void TGateway::Fail(const Bytes& verdict, const std::string& reason) {
    // Every failure is logged, but only the first one becomes the exchange's verdict.
    FSay("*** " + reason);
    if (FNow->Failure.empty()) FNow->Failure = verdict;
}

void TGateway::Order(const Bytes& frame) {
    // The order is marked as arrived before it is opened. A failed order still counts, so Total
    // does not also report the block as missing.
    FNow->HaveOrder = true;
    Bytes forwardPart;
    try {
        Bytes identity = OpenDualFrame(frame, FKeys.PublicKey, FKeys.PrivateKey,
                                       FNow->MerchantSymmetricKey.Get(), forwardPart);
        if (IsErrorText(identity))
            Fail(identity, "identity envelope: " + Cp1250ToUtf8(identity));
        else if (identity != FExpectedDigest)
            Fail(IdentityErrorText(), "identity digest " + Quoted(identity) +
                                          " does not match the expected " + FExpectedDigest);
        else
            FSay("identity digest " + identity + " matches " + Quoted(FSettings.Identity));
    } catch (const Exception& e) {
        // Message() is already CP1250. The "*** " prefix makes the envelope's own error usable as
        // the verdict.
        Fail("*** " + e.Message(), "identity envelope: " + Cp1250ToUtf8(e.Message()));
    }
    // OpenPayment runs even when the identity check failed, so the payment block's own failure is
    // logged too. The verdict stays the earlier failure.
    OpenPayment(forwardPart);
}

void TGateway::OpenPayment(const Bytes& forwardPart) {
    try {
        // The number in the first four characters of the forwarded part is the block's length. The
        // block follows from the fifth character.
        Bytes block = Copy(forwardPart, 5, HeaderNumber(forwardPart, 1, 4));
        FNow->PaymentText = OpenPaymentBlock(block, FKeys.PublicKey, FKeys.PrivateKey);
        FSay("payment block opened: " + Quoted(FNow->PaymentText));
    } catch (const Exception& e) {
        // No half-opened payment text is kept. A failed block leaves PaymentText empty.
        FNow->PaymentText.clear();
        Fail(PaymentErrorText(), "payment block: " + Cp1250ToUtf8(e.Message()));
    }
}

void TGateway::Total(const Bytes& frame, const std::string& fromIP) {
    Bytes total;
    try {
        total = OpenEnvelopeFrame(frame, FNow->MerchantSymmetricKey.Get(), FKeys.PublicKey,
                                  FKeys.PrivateKey);
        // If opening throws, total stays empty. Fail then sets a verdict, so that empty total is
        // never sent as the amount.
        if (IsErrorText(total))
            Fail(total, "total envelope: " + Cp1250ToUtf8(total));
        else if (!IsAmount(total))
            Fail(AmountErrorText(), "total " + Quoted(total) + " is not an amount");
        else
            FSay("total: " + Cp1250ToUtf8(total) + " Kč");
    } catch (const Exception& e) {
        Fail("*** " + e.Message(), "total envelope: " + Cp1250ToUtf8(e.Message()));
    }
    if (!FNow->HaveOrder) Fail(NoOrderErrorText(), "no payment block came before the total");
    // The first failure wins. For example, an order with a bad identity followed by a valid total
    // "1085" is answered with IdentityErrorText, not with 1085.
    Answer(FNow->Failure.empty() ? total : FNow->Failure, fromIP);
}

void TGateway::Answer(Bytes verdict, const std::string& toIP) {
    // The exchange is over whether or not the answer leaves; `verdict` is a copy, as it may be
    // the failure being cleared here.
    ++FAnswers;
    FNow->HaveOrder = false;
    FNow->PaymentText.clear();
    FNow->Failure.clear();
    // If sealing or sending throws, Receive's handler logs it. The counter and the cleared state
    // above stay as they are.
    Bytes frame = MakeFrame(
        mtCredit,
        ToFormat(SealEnvelope(verdict, FNow->MerchantSymmetricKey.Get(), FNow->MerchantPublicKey),
                 fmtHEX));
    FTransport.Send(toIP, FSettings.MerchantPort, frame);
    std::string to = toIP + ":" + std::to_string(FSettings.MerchantPort);
    if (IsErrorText(verdict))
        FSay("sent 0x09 to " + to + ": " + Cp1250ToUtf8(verdict));
    else
        FSay("sent 0x09 to " + to + ": credited " + Cp1250ToUtf8(verdict) + " Kč");
}

} // namespace velkor::peer
