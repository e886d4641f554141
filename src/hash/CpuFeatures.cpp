/*
 * Finds out once per process, through cpuid, whether the SHA extensions and AVX2 can be used, and
 * combines that with a process-wide atomic switch that AllowNative can flip at any time. Detection
 * is cached in a function-local static, while the switch is read on every query. On builds other
 * than x86 Detect returns both flags false, so every query chooses the portable code.
 */
#include "hash/CpuFeatures.h"

#include <atomic>
#include <cstdlib>

#if VELKOR_X86_NATIVE
#include <cpuid.h>
#endif

namespace velkor::cpu {
namespace {

struct TFeatures {
    bool Sha = false;
    bool Avx2 = false;
};

TFeatures Detect() {
    TFeatures f;
#if VELKOR_X86_NATIVE
    unsigned a = 0, b = 0, c = 0, d = 0;
    // A zero return means the leaf is not supported; the flags then stay false.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
    const bool ssse3 = (c & (1U << 9)) != 0;
    const bool sse41 = (c & (1U << 19)) != 0;
    const bool osxsave = (c & (1U << 27)) != 0;
    const bool avx = (c & (1U << 28)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return f;
    f.Sha = ssse3 && sse41 && (b & (1U << 29)) != 0;
    // AVX2 needs the operating system to save the upper halves of the vector registers.
    if (avx && osxsave && (b & (1U << 5)) != 0) {
        unsigned lo = 0, hi = 0;
        // XCR0 bits 1 and 2 (mask 6) say the OS saves both the SSE and the AVX register state.
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        f.Avx2 = (lo & 6U) == 6U;
    }
#endif
    return f;
}

const TFeatures& Features() {
    static const TFeatures features = Detect();
    return features;
}

std::atomic<bool>& Allowed() {
    static std::atomic<bool> allowed{std::getenv("VELKOR_PORTABLE") == nullptr};
    return allowed;
}

} // namespace

bool UseShaExtensions() {
    return Features().Sha && Allowed().load(std::memory_order_relaxed);
}

bool UseAvx2() {
    return Features().Avx2 && Allowed().load(std::memory_order_relaxed);
}

bool AllowNative(bool allowed) {
    // The previous value is returned so that a test can restore it afterwards.
    return Allowed().exchange(allowed);
}

const char* Sha1CodePath() {
    return UseShaExtensions() ? "SHA extensions" : "portable";
}

const char* Mime64CodePath() {
    return UseAvx2() ? "AVX2" : "portable";
}

} // namespace velkor::cpu
