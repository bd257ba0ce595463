#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fv3/LengthGlide.h"

namespace fv3 {

// Ring that hands out any delayed block as one contiguous span, so per-tap loops over a block run
// without index wrapping. The first maxBlock samples are mirrored past the end of the ring.
class BlockDelay {
public:
    // Room for spans of up to maxBlock samples delayed by up to maxDelay, and for fractional reads
    // of such delays; the only call that may allocate.
    void allocate(std::size_t maxDelay, std::size_t maxBlock);
    void clear();

    // Appends a block of at most maxBlock samples.
    void write(const float* block, std::size_t count);

    // Pointer to maxBlock readable samples: element j is the sample written `delay` samples before
    // element j of the last written block (delay 0 gives that block itself).
    const float* span(std::uint32_t delay) const { return data_.data() + ((blockStart_ - delay) & mask_); }
    // Element j of a span of a fractional delay.
    float readFractional(int j, float delay) const
    {
        const float from = std::max(delay, 0.0f);
        const auto whole = static_cast<std::uint32_t>(from);
        const std::uint32_t at = blockStart_ + static_cast<std::uint32_t>(j);
        return catmullRom(data_[(at - std::max(whole, 1u) + 1) & mask_], data_[(at - whole) & mask_],
            data_[(at - whole - 1) & mask_], data_[(at - whole - 2) & mask_], from - static_cast<float>(whole));
    }

private:
    std::vector<float> data_;
    std::size_t ringSize_ = 0;
    std::size_t maxBlock_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t writePos_ = 0;
    std::uint32_t blockStart_ = 0;
};

} // namespace fv3
