// The real clock over the C++ and POSIX time functions.
#include "base/Clock.h"

#include <chrono>
#include <ctime>

namespace velkor {
namespace {

TDateTimeParts Split(std::chrono::system_clock::time_point t, bool local) {
    using namespace std::chrono;
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    if (local)
        localtime_r(&secs, &tm);
    else
        gmtime_r(&secs, &tm);
    // The remainder of a negative count is negative: -1500 ms gives -500, which is lifted to 500,
    // so the millisecond field stays in 0 to 999.
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    // tm_year counts from 1900 and tm_mon from 0, so 1900 and 1 are added back.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

class TSystemClock final : public IClock {
public:
    TDateTimeParts Now() override { return Split(std::chrono::system_clock::now(), true); }
    TDateTimeParts UtcNow() override { return Split(std::chrono::system_clock::now(), false); }
    // Raw ticks in the steady clock's own period, not milliseconds; only used as seed material.
    std::uint64_t PerformanceCounter() override {
        return static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
};

} // namespace

std::int64_t IClock::MonotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

IClock& SystemClock() {
    static TSystemClock clock;
    return clock;
}

std::uint32_t UtcMillisecondOfDay(IClock& clock) {
    TDateTimeParts t = clock.UtcNow();
    // For 13:05:09.000 UTC: ((13 * 60 + 5) * 60 + 9) * 1000 = 47109000; the largest value,
    // 86399999, fits in 32 bits.
    return static_cast<std::uint32_t>(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 +
                                      t.Millisecond);
}

std::uint32_t ClockSeed(IClock& clock) {
    std::uint64_t counter = clock.PerformanceCounter();
    // XOR of both halves folds the 64-bit counter into 32 bits, so bits above 32 still change the
    // seed.
    return UtcMillisecondOfDay(clock) ^ static_cast<std::uint32_t>(counter) ^
           static_cast<std::uint32_t>(counter >> 32);
}

} // namespace velkor
