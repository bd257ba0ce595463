#include "fv3/FractalNoise.h"

#include <algorithm>
#include <cmath>

namespace fv3 {

namespace {
constexpr std::uint32_t kSeed = 0x2545F491u;
// Displacement range 0.8 for the whole block, shrinking by √2 per halving: 0.8 · √(span / 32768).
const float kRangePerRootSample = 0.8f / std::sqrt(static_cast<float>(FractalNoise::kBlockLength));
} // namespace

void FractalNoise::reset()
{
    rng_ = kSeed;
    startBlock();
}

void FractalNoise::startBlock()
{
    pos_ = 0;
    current_ = 0.0f;
    top_ = 0;
    pending_[0] = { kBlockLength, 0.0f };
}

float FractalNoise::nextUniform()
{
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

void FractalNoise::advance()
{
    const std::uint32_t left = pos_;
    if (++pos_ == kBlockLength) {
        startBlock();
        return;
    }
    while (pending_[top_].pos != pos_) {
        const Point right = pending_[top_];
        const std::uint32_t span = right.pos - left;
        const float range = kRangePerRootSample * std::sqrt(static_cast<float>(span));
        const float mid = 0.5f * (current_ + right.value) + range * nextUniform();
        pending_[++top_] = { left + span / 2, std::clamp(mid, -1.0f, 1.0f) };
    }
    current_ = pending_[top_--].value;
}

void FractalNoise::generate(float* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = current_;
        advance();
    }
}

} // namespace fv3
