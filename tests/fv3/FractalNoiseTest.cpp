#include "fv3/FractalNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestSignals.h"

namespace {

std::vector<float> fractal(std::size_t length, std::size_t chunk)
{
    fv3::FractalNoise source;
    std::vector<float> out(length);
    for (std::size_t at = 0; at < length; at += chunk)
        source.generate(out.data() + at, std::min(chunk, length - at));
    return out;
}

// The sequence is made a few values at a time; how the caller slices it must not matter.
TEST(FractalNoise, SameSequenceWhateverTheChunking)
{
    const std::size_t length = 3 * fv3::FractalNoise::kBlockLength + 123;
    const std::vector<float> reference = fractal(length, length);
    for (std::size_t chunk : { 1u, 7u, 256u, 4093u })
        EXPECT_EQ(fractal(length, chunk), reference) << "chunk " << chunk;

    fv3::FractalNoise restarted;
    std::vector<float> scratch(5000);
    restarted.generate(scratch.data(), scratch.size());
    restarted.reset();
    std::vector<float> again(length);
    restarted.generate(again.data(), length);
    EXPECT_EQ(again, reference);
}

TEST(FractalNoise, BoundedPinnedAndBrownian)
{
    const std::size_t blocks = 8;
    const std::vector<float> x = fractal(blocks * fv3::FractalNoise::kBlockLength, 256);
    for (std::size_t b = 0; b < blocks; ++b)
        EXPECT_EQ(x[b * fv3::FractalNoise::kBlockLength], 0.0f) << "block " << b;
    EXPECT_LE(*std::max_element(x.begin(), x.end()), 1.0f);
    EXPECT_GE(*std::min_element(x.begin(), x.end()), -1.0f);
    EXPECT_GT(fv3test::energy(x, 0, x.size()) / static_cast<double>(x.size()), 0.01);

    // Hurst 0.5: the mean squared step grows in proportion to the lag (white noise would not grow).
    const auto meanSquaredStep = [&](std::size_t lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < x.size(); ++i)
            sum += static_cast<double>(x[i + lag] - x[i]) * (x[i + lag] - x[i]);
        return sum / static_cast<double>(x.size() - lag);
    };
    const double growth = meanSquaredStep(256) / meanSquaredStep(16);
    EXPECT_GT(growth, 8.0);
    EXPECT_LT(growth, 32.0);
}

} // namespace
