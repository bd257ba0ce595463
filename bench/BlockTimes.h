#pragma once

#include <cstddef>
#include <vector>

// The time every block of one side of a side-by-side case took, kept two ways: the fastest seen at
// each block position, whose sum is the steady cost with the machine's interruptions left out, and
// every block as it came, whose slow end is the latency a host sees and must fit in its budget.
class BlockTimes
{
public:
    // positions: the block positions the steady cost sums over; expectedBlocks: room to reserve, so
    // that recording a block never allocates between two timed blocks.
    BlockTimes (std::size_t positions, std::size_t expectedBlocks);

    void add (std::size_t position, double seconds);

    // The sum over the block positions of the fastest time at each.
    double steadyTotal() const;
    // The time that the given fraction of all blocks (0.5 the median, 0.999 the 99.9th percentile)
    // took at most.
    double quantile (double fraction) const;

private:
    std::vector<double> fastest, all;
};
