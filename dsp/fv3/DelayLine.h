#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fv3/LengthGlide.h"

namespace fv3 {

// Power-of-two ring addressed by a sample counter that the owner advances. Several lines share one
// counter, and a new length only moves a read offset, so re-deriving lengths keeps the stored audio.
class DelayLine {
public:
    // Makes room for reads up to maxDelay samples back, fractional ones included; the only call that
    // may allocate.
    void allocate(std::size_t maxDelay);
    void clear();

    // The value written `delay` samples before counter value `pos` (0 = the one written at `pos`).
    float read(std::uint32_t pos, std::uint32_t delay) const { return data_[(pos - delay) & mask_]; }
    // A fractional delay of at least `newest`, the newest delay that holds audio when it is read:
    // cubic, for signals that recirculate, or linear.
    float readLinear(std::uint32_t pos, float delay, std::uint32_t newest) const
    {
        const float from = std::max(delay, static_cast<float>(newest));
        const auto whole = static_cast<std::uint32_t>(from);
        const float older = read(pos, whole + 1);
        return older + (read(pos, whole) - older) * (static_cast<float>(whole + 1) - from);
    }
    float readFractional(std::uint32_t pos, float delay, std::uint32_t newest) const
    {
        const float from = std::max(delay, static_cast<float>(newest));
        const auto whole = static_cast<std::uint32_t>(from);
        return catmullRom(read(pos, std::max(whole, newest + 1) - 1), read(pos, whole), read(pos, whole + 1),
            read(pos, whole + 2), from - static_cast<float>(whole));
    }
    void write(std::uint32_t pos, float value) { data_[pos & mask_] = value; }

    std::size_t capacity() const { return data_.size(); }

private:
    std::vector<float> data_ = std::vector<float>(1, 0.0f);
    std::uint32_t mask_ = 0;
};

} // namespace fv3
