#include "fv3/FractalNoise.h"

#include <algorithm>
#include <cmath>

namespace fv3 {

namespace {
constexpr std::uint32_t kSeed = 0x2545F491u;
// Displacement range 0.8 for the whole block, shrinking by √2 per halving: 0.8 · √(span / 32768).
const float kRangePerRootSample = 0.8f / std::sqrt(static_cast<float>(FractalNoise::kBlockLength));

// Every span is a power of two: the range for each, indexed by its exponent.
constexpr int kLevels = 16;
static_assert(FractalNoise::kBlockLength == 1u << (kLevels - 1), "spans halve down from the block length");
const std::array<float, kLevels> kRangeForLevel = [] {
    std::array<float, kLevels> ranges {};
    for (std::size_t level = 0; level < ranges.size(); ++level)
        ranges[level] = kRangePerRootSample * std::sqrt(static_cast<float>(1u << level));
    return ranges;
}();

int levelOf(std::uint32_t powerOfTwo)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(powerOfTwo);
#else
    int level = 0;
    while ((powerOfTwo >>= 1) != 0)
        ++level;
    return level;
#endif
}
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

void FractalNoise::generate(float* out, std::size_t count)
{
    // The walk's scalars live in locals for the whole run: the output stores could alias members.
    std::uint32_t rng = rng_, pos = pos_;
    int top = top_;
    float current = current_;

    for (std::size_t i = 0; i < count; ++i) {
        out[i] = current;

        const std::uint32_t left = pos;
        if (++pos == kBlockLength) {
            pos = 0;
            current = 0.0f;
            top = 0;
            pending_[0] = { kBlockLength, 0.0f };
            continue;
        }
        // The newest pending point is carried in registers from one midpoint to the next.
        Point right = pending_[static_cast<std::size_t>(top)];
        while (right.pos != pos) {
            const std::uint32_t span = right.pos - left;
            const float range = kRangeForLevel[static_cast<std::size_t>(levelOf(span))];
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            const float uniform = static_cast<float>(rng >> 8) * (1.0f / 8388608.0f) - 1.0f;
            const float mid = 0.5f * (current + right.value) + range * uniform;
            right = { left + span / 2, std::clamp(mid, -1.0f, 1.0f) };
            pending_[static_cast<std::size_t>(++top)] = right;
        }
        current = right.value;
        --top;
    }

    rng_ = rng;
    pos_ = pos;
    top_ = top;
    current_ = current;
}

} // namespace fv3
