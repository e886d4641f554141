// Frames, envelopes and symmetric keys. Every sealing and opening makes its own hash manager,
// cipher manager and RSA component and lets them go on every path out, faults included.
#include "protocol/Komunikace.h"

#include "base/Convert.h"
#include "base/Cp1250.h"
#include "base/Exception.h"
#include "base/Secret.h"
#include "base/Wipe.h"
#include "cipher/CipherManager.h"
#include "hash/HashManager.h"
#include "hash/StringFormat.h"
#include "protocol/EnvelopeCipher.h"
#include "rsa/RSA.h"

#include <cerrno>
#include <sys/random.h>

namespace velkor {
namespace {

// Four hex digits of a length: a payload of 300 characters is written as the digits of 0x12C.
Bytes Hex4(std::size_t n) {
    return IntToHex(static_cast<std::uint32_t>(n), 4);
}

// A fresh 512-bit TRSA per call, holding only the peer's public key, released when the function
// returns.
Bytes RsaEncipher(const Bytes& content, const Bytes& publicKey) {
    TRSA rsa(nullptr);
    rsa.SetKeyBits(TKeyBits::kb0512);
    rsa.SetPublicKey(publicKey);
    return rsa.PublicEncipher(content);
}

// One template serves both a plain Bytes private key and a TRsaPrivateKey, each reaching its own
// SetPrivateKey.
template <class TPrivate>
Bytes RsaDecipher(const Bytes& cipherText, const Bytes& publicKey, const TPrivate& privateKey) {
    TRSA rsa(nullptr);
    rsa.SetKeyBits(TKeyBits::kb0512);
    rsa.SetPublicKey(publicKey);
    rsa.SetPrivateKey(privateKey);
    return rsa.PrivateDecipher(cipherText);
}

// The frame's characters 1–2 are the type and 3–6 the payload length; the payload starts at 7 and
// its hex is turned back into the cipher bytes. For "4F0008ABCDEF01" the length is 8 and the
// cipher text comes from "ABCDEF01".
Bytes RsaFrameCipherText(const Bytes& frame) {
    return FromFormat(Copy(frame, 7, HeaderNumber(frame, 3, 4)), fmtHEX);
}

// Opens a sealed text given as its hex form: the body is deciphered, the digest deciphered with
// the own private key and compared with the MD5 of the content.
Bytes OpenSealedHex(const Bytes& hexText, const Bytes& symmetricKey, const Bytes& ownPublicKey,
                    const Bytes& ownPrivateKey) {
    TEnvelopeCipher envelope(symmetricKey);
    Bytes body = envelope.Cipher.DecipherText(FromFormat(hexText, fmtHEX));
    // Body layout: characters 1–4 give the content length, the content follows from 5, then 4
    // digits of digest length and the digest hex. For a content length of 10, the content is 5–14,
    // the digest length 15–18 and the digest starts at 19.
    std::int32_t contentLength = HeaderNumber(body, 1, 4);
    Bytes content = Copy(body, 5, contentLength);
    // Widened to long long so that adding 5 or 9 to a large header value stays in range.
    std::int32_t digestLength = HeaderNumber(body, static_cast<long long>(contentLength) + 5, 4);
    Bytes digestText =
        FromFormat(Copy(body, static_cast<long long>(contentLength) + 9, digestLength), fmtHEX);
    Bytes digest = RsaDecipher(digestText, ownPublicKey, ownPrivateKey);

    // A digest that differs gives the fixed error text instead of the content. Callers tell the
    // two apart by comparing the result with DigestErrorText().
    envelope.Hash.HashText(content);
    if (!ConstantTimeEquals(digest, envelope.Hash.DigestBytes())) return DigestErrorText();
    return content;
}

} // namespace

// Positions are 1-based, and an index below 1 counts as 1. With s = "ABCDEF", Copy(s, 5, 10) clips
// count to 6 − 5 + 1 = 2 and gives "EF"; Copy(s, 7, 1) gives an empty text.
Bytes Copy(const Bytes& s, long long index, long long count) {
    if (index < 1) index = 1;
    auto size = static_cast<long long>(s.size());
    if (index > size || count <= 0) return {};
    count = std::min(count, size - index + 1);
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

std::int32_t HeaderNumber(const Bytes& s, long long index, long long count) {
    // Appended rather than written "$" + Copy(...): GCC 12 at -O2 and above warns
    // (-Wrestrict) about an overlap that cannot happen in the string insert that form uses.
    Bytes hex = "$";
    // The "$" prefix makes StrToInt read the field as hex: "012C" becomes "$012C", which is 300.
    hex += Copy(s, index, count);
    return StrToInt(hex);
}

// MakeFrame(0x4F, "ABCD") gives "4F" + "0004" + "ABCD".
Bytes MakeFrame(int type, const Bytes& payloadText) {
    return IntToHex(static_cast<std::uint32_t>(type), 2) + Hex4(payloadText.size()) + payloadText;
}

// --- sending --------------------------------------------------------------------------------

ESendFault::ESendFault(const std::string& message, const std::string& host, int port)
    : Exception(message + " (adresa \"" + host + "\", port " + IntToStr(port) + ")") {}

void TKomunikace::SendDatagram(const std::string& host, int port, const Bytes& data,
                               TSendNote note) {
    // Nothing leaves here. The outbox keeps the datagram and its note until its time comes.
    FOutbox.Add(host, port, data, std::move(note));
}

void TKomunikace::SendPlainFrame(const std::string& host, int port, const Bytes& payload, int type,
                                 TSendNote note) {
    // The payload becomes hex before framing, so the length field counts hex characters: twice the
    // payload's bytes.
    SendDatagram(host, port, MakeFrame(type, ToFormat(payload, fmtHEX)), std::move(note));
}

void TKomunikace::SendRsaFrame(const Bytes& content, const Bytes& publicKey,
                               const std::string& host, int port, int type, TSendNote note) {
    SendDatagram(host, port, MakeFrame(type, ToFormat(RsaEncipher(content, publicKey), fmtHEX)),
                 std::move(note));
}

void TKomunikace::SendJoinedFrame(const Bytes& first, const Bytes& second, const std::string& host,
                                  int type, int port, TSendNote note) {
    // This frame has no overall length field. `first` and `second` each carry their own 4-digit
    // length, which OpenDualFrame reads back. Note that `type` comes before `port` here, unlike
    // the other senders.
    SendDatagram(host, port, IntToHex(static_cast<std::uint32_t>(type), 2) + first + second,
                 std::move(note));
}

void TKomunikace::SendEnvelopeFrame(const std::string& host, int port, const Bytes& content,
                                    int type, const Bytes& publicKey, const Bytes& symmetricKey,
                                    TSendNote note) {
    SendDatagram(host, port,
                 MakeFrame(type, ToFormat(SealEnvelope(content, symmetricKey, publicKey), fmtHEX)),
                 std::move(note));
}

// --- parsing and sealing --------------------------------------------------------------------

Bytes ParsePlainFrame(const Bytes& frame) {
    // A frame shorter than its declared length decodes only what it holds.
    return FromFormat(Copy(frame, 7, HeaderNumber(frame, 3, 4)), fmtHEX);
}

Bytes ParseRsaFrame(const Bytes& frame, const Bytes& publicKey, const Bytes& privateKey) {
    return RsaDecipher(RsaFrameCipherText(frame), publicKey, privateKey);
}

Bytes ParseRsaFrame(const Bytes& frame, const Bytes& publicKey, const TRsaPrivateKey& privateKey) {
    return RsaDecipher(RsaFrameCipherText(frame), publicKey, privateKey);
}

Bytes DigestField(const Bytes& content, const Bytes& publicKey) {
    THashManager hash(nullptr);
    hash.SetAlgorithm(kEnvelopeHash);
    hash.HashText(content);
    // The digest is enciphered under the recipient's public key, and the length prefix counts its
    // hex characters.
    Bytes digest = ToFormat(RsaEncipher(hash.DigestBytes(), publicKey), fmtHEX);
    return Hex4(digest.size()) + digest;
}

Bytes EncipherBody(const Bytes& body, const Bytes& symmetricKey) {
    return TEnvelopeCipher(symmetricKey).Cipher.EncipherText(body);
}

Bytes SealEnvelope(const Bytes& content, const Bytes& symmetricKey, const Bytes& publicKey) {
    // For content "1500" the body is "0004" + "1500" + the digest field, and the whole body is
    // enciphered with the symmetric key.
    return EncipherBody(Hex4(content.size()) + content + DigestField(content, publicKey),
                        symmetricKey);
}

Bytes BuildEnvelope(const Bytes& content, const Bytes& symmetricKey, const Bytes& publicKey) {
    Bytes hex = ToFormat(SealEnvelope(content, symmetricKey, publicKey), fmtHEX);
    // The prefix counts the hex text, which OpenBareEnvelope reads from positions 1–4 and then
    // from 5 on.
    return Hex4(hex.size()) + hex;
}

Bytes OpenEnvelopeFrame(const Bytes& frame, const Bytes& symmetricKey, const Bytes& ownPublicKey,
                        const Bytes& ownPrivateKey) {
    return OpenSealedHex(Copy(frame, 7, HeaderNumber(frame, 3, 4)), symmetricKey, ownPublicKey,
                         ownPrivateKey);
}

Bytes OpenBareEnvelope(const Bytes& envelope, const Bytes& symmetricKey, const Bytes& ownPublicKey,
                       const Bytes& ownPrivateKey) {
    // A bare envelope has no type: its length is at 1–4 and its hex starts at 5.
    return OpenSealedHex(Copy(envelope, 5, HeaderNumber(envelope, 1, 4)), symmetricKey,
                         ownPublicKey, ownPrivateKey);
}

Bytes OpenDualFrame(const Bytes& frame, const Bytes& ownPublicKey, const Bytes& ownPrivateKey,
                    const Bytes& symmetricKey, Bytes& forwardPart) {
    // Example: "4F" + "0010" + A (16 characters) + "0020" + B (32 characters). Here a = 16 and
    // forwardPart = characters 3–22. B's length is read at 23, and Copy(frame, 23, 36) is the bare
    // envelope.
    long long a = HeaderNumber(frame, 3, 4);
    forwardPart = Copy(frame, 3, a + 4);
    long long b = HeaderNumber(frame, a + 7, 4);
    return OpenBareEnvelope(Copy(frame, a + 7, b + 4), symmetricKey, ownPublicKey, ownPrivateKey);
}

const Bytes& DigestErrorText() {
    // Built once and returned by reference, so every opener returns the same text and callers can
    // test for it by equality.
    static const Bytes text =
        Cz("*** Chyba: Message digest vypočtený a message digest ze zprávy není shodný !!!");
    return text;
}

Bytes MakeSymmetricKey(int n) {
    Bytes key;
    // Clamped at zero so that a negative n reserves nothing instead of converting to a huge size;
    // n ≤ 0 gives an empty key.
    key.reserve(static_cast<std::size_t>(std::max(n, 0)));
    unsigned char pool[64];
    while (static_cast<int>(key.size()) < n) {
        // getrandom may return fewer bytes than asked for, and the loop keeps drawing until n are
        // kept. An interrupted call (EINTR) is retried, while any other failure throws.
        ssize_t got = getrandom(pool, sizeof pool, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Exception("The system's random source failed");
        }
        // 255 is never a key character; dropping it leaves 0..254 equally likely.
        for (ssize_t i = 0; i < got && static_cast<int>(key.size()) < n; ++i)
            if (pool[i] != 255) key += static_cast<char>(pool[i]);
    }
    // Bytes drawn but not used would otherwise stay in the stack buffer.
    SecureWipe(pool, sizeof pool);
    return key;
}

} // namespace velkor
