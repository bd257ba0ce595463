#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace fv3 {

// Moves a set of delay lengths towards their targets so that the read positions over stored audio
// slide instead of jumping. Each length follows its target like a critically damped spring, block by
// block, and moves in a straight line within a block: a read position never jumps, and a stream of
// small target changes (host automation) bends the pitch of what is read smoothly. A read position
// moving at s samples per sample bends that pitch by the factor 1 − s; the speed is held under
// kMaxSlope.
template <std::size_t N>
class LengthGlide {
public:
    using Lengths = std::array<float, N>;
    static constexpr float kMaxSlope = 0.15f;

    // Roughly how long, in samples, a length takes to reach a new target.
    void setSmoothing(float samples) { smoothing_ = std::max(samples, 1.0f); }

    // Takes `lengths` at once.
    void settle(const Lengths& lengths)
    {
        position_ = target_ = from_ = lengths;
        speed_.fill(0.0f);
        perSample_.fill(0.0f);
        active_ = false;
    }

    void retarget(const Lengths& targets)
    {
        target_ = targets;
        active_ = true;
    }

    bool active() const { return active_; }

    // Moves every length on by n samples; length(i, j) then gives length i at sample j of those n.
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
            perSample_[i] = step / dt;
            position_[i] += step;
            speed_[i] = speed;
            moving = moving || std::fabs(target_[i] - position_[i]) > kArrived || std::fabs(speed) > kArrived / dt;
        }
        // Close enough that the last step to the exact targets is inaudible.
        if (!moving)
            settle(target_);
    }

    float length(std::size_t i, int j) const { return from_[i] + perSample_[i] * static_cast<float>(j + 1); }

    const Lengths& current() const { return position_; }

private:
    static constexpr float kArrived = 1.0e-3f;

    float smoothing_ = 1.0f;
    Lengths position_ {}, speed_ {}, target_ {};
    // The block just advanced over: where each length started and how far it moves per sample.
    Lengths from_ {}, perSample_ {};
    bool active_ = false;
};

} // namespace fv3
