#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace fv3 {

// Moves a set of delay lengths towards their targets so that the read positions over stored audio
// slide instead of jumping. Each length follows its target like a critically damped spring, block by
// block, and within a block along a cubic that joins the block ends' positions and speeds: a read
// position never jumps and its speed never steps, so a stream of small target changes (host
// automation) bends the pitch of what is read smoothly instead of scattering sidebands. A read
// position moving at s samples per sample bends that pitch by the factor 1 − s; the speed is held
// under kMaxSlope.
template <std::size_t N>
class LengthGlide {
public:
    using Lengths = std::array<float, N>;
    static constexpr float kMaxSlope = 0.15f;
    static constexpr int kMaxBlock = 256;

    // Roughly how long, in samples, a length takes to reach a new target.
    void setSmoothing(float samples) { smoothing_ = std::max(samples, 1.0f); }

    // Takes `lengths` at once.
    void settle(const Lengths& lengths)
    {
        position_ = target_ = from_ = to_ = lengths;
        speed_.fill(0.0f);
        fromTangent_.fill(0.0f);
        toTangent_.fill(0.0f);
        active_ = false;
    }

    void retarget(const Lengths& targets)
    {
        target_ = targets;
        active_ = true;
    }

    bool active() const { return active_; }

    // Moves every length on by n samples (1 … kMaxBlock); length(i, j) then gives length i at
    // sample j of those n.
    void advance(int n)
    {
        const float dt = static_cast<float>(n);
        const float omega = 2.0f / smoothing_;
        const float x = omega * dt;
        const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        bool moving = false;
        for (std::size_t i = 0; i < N; ++i) {
            const float change = position_[i] - target_[i];
            const float push = (speed_[i] + omega * change) * dt;
            const float speed = std::clamp((speed_[i] - omega * push) * decay, -kMaxSlope, kMaxSlope);
            const float step = std::clamp(target_[i] + (change + push) * decay - position_[i], -kMaxSlope * dt,
                kMaxSlope * dt);
            from_[i] = position_[i];
            fromTangent_[i] = speed_[i] * dt;
            position_[i] += step;
            speed_[i] = speed;
            to_[i] = position_[i];
            toTangent_[i] = speed * dt;
            moving = moving || std::fabs(target_[i] - position_[i]) > kArrived || std::fabs(speed) > kArrived / dt;
        }
        for (int j = 0; j < n; ++j) {
            const float t = static_cast<float>(j + 1) / dt;
            const float t2 = t * t, t3 = t2 * t;
            basis_[0][j] = 2.0f * t3 - 3.0f * t2 + 1.0f;
            basis_[1][j] = t3 - 2.0f * t2 + t;
            basis_[2][j] = 3.0f * t2 - 2.0f * t3;
            basis_[3][j] = t3 - t2;
        }
        // Close enough that the last step to the exact targets is inaudible.
        if (!moving)
            settle(target_);
    }

    float length(std::size_t i, int j) const
    {
        return basis_[0][j] * from_[i] + basis_[1][j] * fromTangent_[i] + basis_[2][j] * to_[i]
            + basis_[3][j] * toTangent_[i];
    }

    const Lengths& current() const { return position_; }

private:
    static constexpr float kArrived = 1.0e-3f;

    float smoothing_ = 1.0f;
    Lengths position_ {}, speed_ {}, target_ {};
    // The block just advanced over: its ends' positions and speeds times the block length.
    Lengths from_ {}, fromTangent_ {}, to_ {}, toTangent_ {};
    std::array<std::array<float, kMaxBlock>, 4> basis_ {};
    bool active_ = false;
};

// Catmull-Rom cubic through four neighbours, evaluated at `fraction` of the way from y0 to y1. Its
// response stays within a fraction of a decibel to 10 kHz at 48 kHz, where linear interpolation would
// darken a signal that passes it many times, as a recirculating tail does.
inline float catmullRom(float yBefore, float y0, float y1, float yAfter, float fraction)
{
    const float c1 = 0.5f * (y1 - yBefore);
    const float c2 = yBefore - 2.5f * y0 + 2.0f * y1 - 0.5f * yAfter;
    const float c3 = 0.5f * (yAfter - yBefore) + 1.5f * (y0 - y1);
    return ((c3 * fraction + c2) * fraction + c1) * fraction + y0;
}

} // namespace fv3
