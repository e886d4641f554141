// The processor's own instructions beside the portable code: each path, chosen by hand, gives
// the published answers and the same bytes as OpenSSL. The native half of a test says so and
// skips where this processor lacks the instructions; the portable half runs everywhere.
#include "hash/CpuFeatures.h"
#include "hash/Hashes.h"
#include "hash/StringFormat.h"
#include "hash/StringFormatMIME64.h"

#include "OpenSslDigest.h"
#include "TestVectors.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace velkor {
namespace {

using test::Hex;
using test::OpenSslDigest;

// Sets whether native code may run for the life of the object.
class TNativeCode {
public:
    explicit TNativeCode(bool allowed) : FBefore(cpu::AllowNative(allowed)) {}
    TNativeCode(const TNativeCode&) = delete;
    TNativeCode& operator=(const TNativeCode&) = delete;
    ~TNativeCode() { cpu::AllowNative(FBefore); }

private:
    bool FBefore;
};

struct TPath {
    const char* Name;
    bool Native;
};
constexpr TPath kPaths[] = {{"portable", false}, {"native", true}};

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string Digest(THashClass c, const std::string& data, std::mt19937* pieces = nullptr) {
    THashRef h = c->Create();
    h->Start();
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t piece = pieces == nullptr
                                      ? data.size()
                                      : std::min<std::size_t>(data.size() - at, (*pieces)() % 300);
        h->Feed(data.data() + at, piece);
        at += piece;
    }
    h->Finish();
    return Hex(BytesOf(h->DigestData(), h->DigestSize()));
}

TEST(NativeSha1, KnownAnswersOnBothPaths) {
    struct Case {
        std::string Input;
        const char* Sha1;
        const char* Sha0;
    };
    // FIPS 180-1 and the original FIPS 180: SHA-0 must not change with the path.
    const Case cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D",
         "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1", "D2516EE1ACFA5BAF33DFC1C471E438449EF134C8"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
         "3232AFFA48628A26653B5AAA44541FD90D690603"},
    };
    for (const TPath& path : kPaths) {
        if (path.Native && !cpu::UseShaExtensions()) {
            std::printf("this processor has no SHA extensions: native SHA-1 not run\n");
            continue;
        }
        const TNativeCode setting(path.Native);
        EXPECT_STREQ(cpu::Sha1CodePath(), path.Native ? "SHA extensions" : "portable");
        for (const Case& c : cases) {
            EXPECT_EQ(Digest(THash_SHA1::Class(), c.Input), c.Sha1) << path.Name;
            EXPECT_EQ(Digest(THash_SHA::Class(), c.Input), c.Sha0) << path.Name;
        }
    }
}

TEST(NativeSha1, RandomInputsMatchOpenSslOnBothPaths) {
    for (const TPath& path : kPaths) {
        if (path.Native && !cpu::UseShaExtensions()) continue;
        const TNativeCode setting(path.Native);
        std::mt19937 rng(20261213);
        for (int i = 0; i < 200; ++i) {
            const std::size_t n = i < 140 ? static_cast<std::size_t>(i) : rng() % 5000;
            const std::string in = RandomBytes(rng, n);
            ASSERT_EQ(Digest(THash_SHA1::Class(), in, &rng), Hex(*OpenSslDigest("SHA1", in)))
                << path.Name << " length " << n;
        }
    }
}

// --- MIME Base 64 ---------------------------------------------------------------------------

// Lengths around the native pieces (24 bytes in, 32 digits out, and 28 bytes to read ahead).
std::vector<std::size_t> Mime64Lengths(std::mt19937& rng) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 120; ++n) lengths.push_back(n);
    for (int i = 0; i < 40; ++i) lengths.push_back(rng() % 3000);
    lengths.push_back(65536);
    return lengths;
}

std::string OpenSslEncode(const std::string& data) {
    std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<int>(data.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string Decode(const std::string& text) {
    return TStringFormat_MIME64::Class()->TextToBytes(text.data(), static_cast<int>(text.size()));
}

bool Accepts(const std::string& text) {
    return TStringFormat_MIME64::Class()->Accepts(text.data(), static_cast<int>(text.size()), true);
}

bool SkipNativeMime64(const TPath& path) {
    if (path.Native && !cpu::UseAvx2()) {
        std::printf("this processor has no AVX2: native MIME Base 64 not run\n");
        return true;
    }
    return false;
}

TEST(NativeMime64, EncodingMatchesOpenSslAndDecodesBackOnBothPaths) {
    for (const TPath& path : kPaths) {
        if (SkipNativeMime64(path)) continue;
        const TNativeCode setting(path.Native);
        EXPECT_STREQ(cpu::Mime64CodePath(), path.Native ? "AVX2" : "portable");
        std::mt19937 rng(4196);
        for (std::size_t n : Mime64Lengths(rng)) {
            const std::string data = RandomBytes(rng, n);
            const std::string text = ToFormat(data, fmtMIME64);
            ASSERT_EQ(text, OpenSslEncode(data)) << path.Name << " length " << n;
            ASSERT_EQ(Hex(FromFormat(text, fmtMIME64)), Hex(data)) << path.Name << " length " << n;
        }
    }
}

// Whatever stands in a text (separators, "=" inside it, bytes outside the alphabet, which only
// a direct call lets through), the native path accepts or refuses it and reads it as the
// portable one does: at every position of a text long enough for several native pieces.
TEST(NativeMime64, AnyCharacterAnywhereReadsAsOnThePortablePath) {
    if (!cpu::UseAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(2045);
    const std::string text = ToFormat(RandomBytes(rng, 150), fmtMIME64);
    const std::string inserts[] = {" ", "\r\n", "=", "==", "\x80", "#", std::string(1, '\0')};
    for (const std::string& insert : inserts) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            std::string changed = text;
            changed.insert(at, insert);
            std::string portable, native;
            bool portableAccepts = false;
            {
                const TNativeCode setting(false);
                portable = Decode(changed);
                portableAccepts = Accepts(changed);
            }
            native = Decode(changed);
            ASSERT_EQ(Hex(native), Hex(portable)) << Hex(insert) << " at " << at;
            ASSERT_EQ(Accepts(changed), portableAccepts) << Hex(insert) << " at " << at;
        }
    }
    // A text cut anywhere, and a text without its closing "=".
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string part = text.substr(0, cut);
        std::string portable;
        {
            const TNativeCode setting(false);
            portable = Decode(part);
        }
        ASSERT_EQ(Hex(Decode(part)), Hex(portable)) << "cut at " << cut;
    }
}

} // namespace
} // namespace velkor
