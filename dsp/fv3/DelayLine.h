#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fv3 {

// Power-of-two ring addressed by a sample counter that the owner advances. Several lines share one
// counter, and a new length only moves a read offset, so re-deriving lengths keeps the stored audio.
class DelayLine {
public:
    // Makes room for reads up to maxDelay samples back, fractional ones included; the only call that
    // may allocate.
    void allocate(std::size_t maxDelay);
    void clear();
    // Silences count stored samples from `from` on, in storage order, within storedSamples.
    void clear(std::size_t from, std::size_t count);
    std::size_t storedSamples() const { return data_.size(); }

    // The value written `delay` samples before counter value `pos` (0 = the one written at `pos`).
    float read(std::uint32_t pos, std::uint32_t delay) const { return data_[(pos - delay) & mask_]; }
    // A fractional delay, held at or above `newest`, the newest delay that holds audio when it is
    // read. Linear interpolation suits a signal that passes once; one that recirculates needs the
    // cubic, which stays within a fraction of a decibel to 10 kHz at 48 kHz where the linear kind
    // would darken it pass after pass.
    float readLinear(std::uint32_t pos, float delay, std::uint32_t newest) const
    {
        const float from = std::max(delay, static_cast<float>(newest));
        const auto whole = static_cast<std::uint32_t>(from);
        const float older = read(pos, whole + 1);
        return older + (read(pos, whole) - older) * (static_cast<float>(whole + 1) - from);
    }
    float readCubic(std::uint32_t pos, float delay, std::uint32_t newest) const
    {
        const float from = std::max(delay, static_cast<float>(newest));
        const auto whole = static_cast<std::uint32_t>(from);
        return catmullRom(read(pos, std::max(whole, newest + 1) - 1), read(pos, whole), read(pos, whole + 1),
            read(pos, whole + 2), from - static_cast<float>(whole));
    }
    void write(std::uint32_t pos, float value) { data_[pos & mask_] = value; }

    // Where the value `delay` samples before `pos` is stored, and how many samples from there on lie
    // in order before the ring wraps: a run that long can go through a plain pointer.
    float* at(std::uint32_t pos, std::uint32_t delay) { return data_.data() + ((pos - delay) & mask_); }
    std::uint32_t contiguous(std::uint32_t pos, std::uint32_t delay) const
    {
        return mask_ + 1 - ((pos - delay) & mask_);
    }

    std::size_t capacity() const { return data_.size(); }

private:
    // Catmull-Rom cubic through four neighbours, at `fraction` of the way from y0 to y1.
    static float catmullRom(float yBefore, float y0, float y1, float yAfter, float fraction)
    {
        const float c1 = 0.5f * (y1 - yBefore);
        const float c2 = yBefore - 2.5f * y0 + 2.0f * y1 - 0.5f * yAfter;
        const float c3 = 0.5f * (yAfter - yBefore) + 1.5f * (y0 - y1);
        return ((c3 * fraction + c2) * fraction + c1) * fraction + y0;
    }

    std::vector<float> data_ = std::vector<float>(1, 0.0f);
    std::uint32_t mask_ = 0;
};

} // namespace fv3
