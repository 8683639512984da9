#pragma once

// Wall-clock figures of benchmarks that time whole round trips by hand: ours beside a
// peer's doing the same, as a ratio, with the target ours is held to.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

inline double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The value that `share` of the values (0.99: 99 %) are at most.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size()) + 0.999999);
    return values[std::min(values.size(), std::max<std::size_t>(rank, 1)) - 1];
}

inline void report(const char* label, double ours, double peer, double target_ms)
{
    std::printf("%-48s ours %8.2f ms, peer %8.2f ms, ratio %6.2f  (target <= %.1f ms)%s\n", label, ours, peer,
        peer > 0 ? ours / peer : 0.0, target_ms, ours <= target_ms ? "" : "  MISSED");
}

}
