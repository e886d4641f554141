// The order statistics of velkor-load's table, on sets small enough to check by hand.
#include "load/Stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkor::load {
namespace {

struct TCase {
    std::vector<double> Values;
    double Median, P95, Max;
};

TEST(LoadStats, MedianP95AndMax) {
    std::vector<double> twenty, hundred;
    for (int i = 20; i >= 1; --i) twenty.push_back(i); // unsorted on purpose
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);
    const std::vector<TCase> cases = {
        {{7}, 7, 7, 7},           {{3, 1}, 2, 3, 3}, // even count: the mean of the middle two
        {{5, 1, 3}, 3, 5, 5},     {{1, 2, 3, 4}, 2.5, 4, 4},
        {twenty, 10.5, 19, 20},                                  // rank ceil(0.95 * 20) = 19
        {hundred, 50.5, 95, 100}, {{1, 1, 1, 100}, 1, 100, 100}, // one straggler is the p95 of four
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Values));
        auto s = Summarize(c.Values);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Count, static_cast<int>(c.Values.size()));
        EXPECT_DOUBLE_EQ(s->Median, c.Median);
        EXPECT_DOUBLE_EQ(s->P95, c.P95);
        EXPECT_DOUBLE_EQ(s->Max, c.Max);
    }
}

TEST(LoadStats, NothingForNoValues) {
    EXPECT_FALSE(Summarize({}));
}

} // namespace
} // namespace velkor::load
