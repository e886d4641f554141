#include "load/Stats.h"

#include <algorithm>
#include <cstddef>

namespace velkor::load {

std::optional<TSummary> Summarize(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    TSummary s;
    s.Count = static_cast<int>(n);
    s.Median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // The rank ceil(0.95 n), in whole numbers so that 20 values give the 19th exactly.
    std::size_t rank = (95 * n + 99) / 100;
    s.P95 = values[rank - 1];
    s.Max = values.back();
    return s;
}

} // namespace velkor::load
