#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fv3 {

// Brownian-like wander within ±1 by midpoint displacement (Hurst 0.5) over blocks of 32768 samples,
// each block starting and ending at 0. Values come out in order from a depth-first walk that keeps
// only the pending right-hand points, so the work is spread evenly over the samples instead of
// arriving as one 32768-sample burst. The seed is fixed: every instance produces the same sequence.
class FractalNoise {
public:
    static constexpr std::uint32_t kBlockLength = 32768;

    FractalNoise() { reset(); }

    // Back to the seed and the start of a block.
    void reset();
    void generate(float* out, std::size_t count);

private:
    struct Point {
        std::uint32_t pos;
        float value;
    };

    void startBlock();

    std::array<Point, 17> pending_ {};
    int top_ = 0;
    std::uint32_t pos_ = 0;
    float current_ = 0.0f;
    std::uint32_t rng_ = 0;
};

} // namespace fv3
