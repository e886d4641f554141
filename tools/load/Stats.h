// The figures of a run's table: order statistics of a set of durations.
#pragma once

#include <optional>
#include <vector>

namespace velkor::load {

struct TSummary {
    int Count = 0;
    double Median = 0; // the mean of the two middle values when the count is even
    double P95 = 0;    // nearest rank: the smallest value with at least 95% of them at or below
    double Max = 0;
};

// Nothing for an empty set.
std::optional<TSummary> Summarize(std::vector<double> values);

} // namespace velkor::load
