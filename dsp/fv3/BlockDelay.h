#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fv3 {

// Ring that hands out any delayed block as one contiguous span, so per-tap loops over a block run
// without index wrapping. The first maxBlock samples are mirrored past the end of the ring.
class BlockDelay {
public:
    // Room for spans of up to maxBlock samples delayed by up to maxDelay; the only call that may
    // allocate.
    void allocate(std::size_t maxDelay, std::size_t maxBlock);
    void clear();
    // Silences count stored samples from `from` on, in storage order, within storedSamples.
    void clear(std::size_t from, std::size_t count);
    std::size_t storedSamples() const { return data_.size(); }

    // Appends a block of at most maxBlock samples.
    void write(const float* block, std::size_t count);

    // Pointer to maxBlock readable samples: element j is the sample written `delay` samples before
    // element j of the last written block (delay 0 gives that block itself).
    const float* span(std::uint32_t delay) const { return data_.data() + ((blockStart_ - delay) & mask_); }

private:
    std::vector<float> data_;
    std::size_t ringSize_ = 0;
    std::size_t maxBlock_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t writePos_ = 0;
    std::uint32_t blockStart_ = 0;
};

} // namespace fv3
