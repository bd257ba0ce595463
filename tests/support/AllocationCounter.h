#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    std::size_t allocations() const;

private:
    std::size_t startCount;
    bool wasCounting;
};

// Runs warmUpBlocks blocks uncounted, then countedBlocks blocks counted, passing each its running
// index; returns the allocations made during the counted ones.
template <typename ProcessBlock>
std::size_t allocationsAfterWarmUp (int warmUpBlocks, int countedBlocks, ProcessBlock&& processBlock)
{
    for (int block = 0; block < warmUpBlocks; ++block)
        processBlock (block);

    const ScopedAllocationCount count;
    for (int block = warmUpBlocks; block < warmUpBlocks + countedBlocks; ++block)
        processBlock (block);
    return count.allocations();
}
