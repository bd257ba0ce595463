/*
 * Keeps a delay line as a power-of-two ring followed by a copy of the ring's first maxBlock
 * samples, so that a run of up to maxBlock samples can be read past the ring's end without
 * wrapping. write stores each block and refreshes that copy whenever the block lands in those
 * first samples.
 */
#include "fv3/BlockDelay.h"

#include <algorithm>
#include <cstring>

#include "fv3/ClearStored.h"

namespace fv3 {

void BlockDelay::allocate(std::size_t maxDelay, std::size_t maxBlock)
{
    std::size_t size = 1;
    // For example, maxDelay 1000 and maxBlock 256 give a size of 2048, and mask_ 2047 wraps
    // positions.
    while (size < maxDelay + maxBlock)
        size <<= 1;
    ringSize_ = size;
    maxBlock_ = maxBlock;
    mask_ = static_cast<std::uint32_t>(size - 1);
    data_.assign(size + maxBlock, 0.0f);
    writePos_ = 0;
    blockStart_ = 0;
}

void BlockDelay::clear()
{
    std::fill(data_.begin(), data_.end(), 0.0f);
}

void BlockDelay::clear(std::size_t from, std::size_t count)
{
    clearStored(data_, from, count);
}

void BlockDelay::write(const float* block, std::size_t count)
{
    const std::size_t start = writePos_ & mask_;
    const std::size_t first = std::min(count, ringSize_ - start);
    std::memcpy(data_.data() + start, block, first * sizeof(float));
    std::memcpy(data_.data(), block + first, (count - first) * sizeof(float));
    if (start < maxBlock_ || first < count)
        std::memcpy(data_.data() + ringSize_, data_.data(), maxBlock_ * sizeof(float));
    blockStart_ = writePos_;
    writePos_ += static_cast<std::uint32_t>(count);
}

} // namespace fv3
