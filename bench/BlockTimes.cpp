#include "BlockTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

BlockTimes::BlockTimes (std::size_t positions, std::size_t expectedBlocks)
    : fastest (positions, std::numeric_limits<double>::max())
{
    all.reserve (expectedBlocks);
}

void BlockTimes::add (std::size_t position, double seconds)
{
    fastest[position] = std::min (fastest[position], seconds);
    all.push_back (seconds);
}

double BlockTimes::steadyTotal() const
{
    return std::accumulate (fastest.begin(), fastest.end(), 0.0);
}

double BlockTimes::quantile (double fraction) const
{
    if (all.empty())
        return 0;
    auto sorted = all;
    const auto count = (double) sorted.size();
    const auto rank = (std::size_t) std::clamp (std::ceil (fraction * count) - 1.0, 0.0, count - 1.0);
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) rank, sorted.end());
    return sorted[rank];
}
