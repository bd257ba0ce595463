#include "fv3/earlyref_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "TestSignals.h"

namespace {

using Taps = std::array<long, fv3::earlyref_f::kTaps>;

struct TapCase {
    float fs;
    float rs;
    Taps left;
    Taps right;
};

constexpr Taps kLeft48k = { 206, 1032, 1080, 1286, 1296, 1430, 2198, 2328, 2745, 2817, 2856, 2937, 3393, 3398, 3484,
    3556, 3614, 3825 };
constexpr Taps kRight48k = { 254, 1080, 1128, 1334, 1392, 1382, 2246, 2280, 2793, 2769, 2760, 2985, 3345, 3446, 3532,
    3604, 3662, 3921 };

const TapCase kTapCases[] = {
    { 48000.0f, 1.0f, kLeft48k, kRight48k },
    { 44100.0f, 1.0f,
        { 189, 948, 992, 1181, 1190, 1314, 2019, 2138, 2522, 2588, 2623, 2698, 3117, 3122, 3201, 3267, 3320, 3514 },
        { 233, 992, 1036, 1225, 1278, 1270, 2063, 2094, 2566, 2544, 2535, 2743, 3073, 3166, 3245, 3311, 3364, 3602 } },
    { 96000.0f, 1.0f,
        { 412, 2064, 2160, 2572, 2592, 2860, 4396, 4656, 5491, 5635, 5712, 5875, 6787, 6796, 6969, 7113, 7228, 7651 },
        { 508, 2160, 2256, 2668, 2784, 2764, 4492, 4560, 5587, 5539, 5520, 5971, 6691, 6892, 7065, 7209, 7324, 7843 } },
    { 48000.0f, 0.5f,
        { 103, 516, 540, 643, 648, 715, 1099, 1164, 1372, 1408, 1428, 1468, 1696, 1699, 1742, 1778, 1807, 1912 },
        { 127, 540, 564, 667, 696, 691, 1123, 1140, 1396, 1384, 1380, 1492, 1672, 1723, 1766, 1802, 1831, 1960 } },
    { 96000.0f, 0.5f, kLeft48k, kRight48k },
    // Above 1 the factor is clamped to 1, not ignored.
    { 48000.0f, 1.5f, kLeft48k, kRight48k },
};

TEST(EarlyReflections, TapDelaysScaleWithRateAndRoomSize)
{
    for (const TapCase& c : kTapCases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " rs " << c.rs);
        fv3::earlyref_f early;
        early.setSampleRate(c.fs);
        early.setRSFactor(0.25f);
        early.setRSFactor(c.rs);
        for (int i = 0; i < fv3::earlyref_f::kTaps; ++i) {
            EXPECT_EQ(early.tapDelay(0, i), c.left[i]) << "left tap " << i;
            EXPECT_EQ(early.tapDelay(1, i), c.right[i]) << "right tap " << i;
        }
    }
}

TEST(EarlyReflections, PreDelayAndCrossDelayInSamples)
{
    struct Case {
        float fs;
        float preDelayMs;
        long preDelay;
        long crossDelay;
    };
    const Case cases[] = {
        { 48000.0f, 0.0f, 0, 9 },
        { 48000.0f, 10.0f, 480, 9 },
        { 44100.0f, 250.0f, 11025, 8 },
        { 96000.0f, 20.0f, 1920, 19 },
        { 48000.0f, 400.0f, 19200, 9 },
        { 44100.0f, 2000.0f, 88200, 8 },
        { 96000.0f, 2000.0f, 192000, 19 },
        { 48000.0f, 2500.0f, 96000, 9 },
        { 48000.0f, -3.0f, 0, 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " pre-delay " << c.preDelayMs << " ms");
        fv3::earlyref_f early;
        early.setPreDelay(5.0f);
        early.setSampleRate(c.fs);
        early.setRSFactor(0.5f);
        early.setPreDelay(c.preDelayMs);
        EXPECT_EQ(early.preDelaySamples(), c.preDelay);
        EXPECT_EQ(early.crossDelaySamples(), c.crossDelay);
    }
}

TEST(EarlyReflections, WetFiltersAreDesignedAtTheRunningRate)
{
    struct Case {
        float fs;
        float crossB0, crossB1, diffusionB0, diffusionB1;
        float lowpassB1, lowpassA2, highpassB1, highpassA2;
    };
    const Case cases[] = {
        { 48000.0f, 0.688837f, -1.680705f, 0.928981f, -1.928609f, 0.788675f, -0.577350f, 0.99973828f, 0.99947655f },
        { 44100.0f, 0.665868f, -1.656367f, 0.922942f, -1.922503f, 0.871775f, -0.743550f, 0.99971513f, 0.99943026f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs);
        fv3::earlyref_f early;
        early.setSampleRate(c.fs);
        EXPECT_NEAR(early.crossAllpass().b0(), c.crossB0, 2e-6);
        EXPECT_NEAR(early.crossAllpass().b1(), c.crossB1, 2e-6);
        EXPECT_NEAR(early.diffusionAllpass().b0(), c.diffusionB0, 2e-6);
        EXPECT_NEAR(early.diffusionAllpass().b1(), c.diffusionB1, 2e-6);
        EXPECT_NEAR(early.lowpass().b1(), c.lowpassB1, 2e-6);
        EXPECT_NEAR(early.lowpass().b2(), c.lowpassB1, 2e-6);
        EXPECT_NEAR(early.lowpass().a2(), c.lowpassA2, 2e-6);
        EXPECT_NEAR(early.highpass().b1(), c.highpassB1, 1.2e-7);
        EXPECT_NEAR(early.highpass().b2(), -c.highpassB1, 1.2e-7);
        EXPECT_NEAR(early.highpass().a2(), c.highpassA2, 1.2e-7);
    }
}

// Impulse on the left only at 48 kHz: dry 0.8 at once, the first left reflection after the taps
// and the pre-delay, and on the right nothing but the cross leak, which ignores the pre-delay.
TEST(EarlyReflections, FirstArrivalsOfALeftImpulse)
{
    struct Case {
        std::vector<float> preDelaysMs;
        std::size_t firstLeft;
    };
    const Case cases[] = {
        { {}, 206 },
        { { 10.0f }, 686 },
        { { 250.0f }, 12206 },
        { { 2000.0f }, 96206 },
        { { 10.0f, 0.0f }, 206 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first left reflection expected at " << c.firstLeft);
        fv3::earlyref_f early;
        early.setSampleRate(48000.0f);
        for (float ms : c.preDelaysMs)
            early.setPreDelay(ms);
        const std::size_t length = c.firstLeft + 5000;
        const fv3test::Stereo out = fv3test::run(early, fv3test::impulse(length), std::vector<float>(length, 0.0f));

        EXPECT_FLOAT_EQ(out.left[0], 0.8f);
        const auto firstWet = std::find_if(out.left.begin() + 1, out.left.end(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(static_cast<std::size_t>(firstWet - out.left.begin()), c.firstLeft);
        EXPECT_NEAR(out.left[c.firstLeft], 0.185f, 1e-3f);

        const auto firstRight = std::find_if(out.right.begin(), out.right.end(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(firstRight - out.right.begin(), 9);
        const auto loudestRight = std::max_element(out.right.begin(), out.right.end(),
            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(loudestRight - out.right.begin(), 11);
        EXPECT_NEAR(std::fabs(*loudestRight), 0.118f, 1e-3f);
    }
}

// Every tap adds its reflection: an impulse into one side makes that side's output jump at each of
// its taps' delays, by about 0.03 for the weakest.
TEST(EarlyReflections, EveryTapArrivesAtItsDelay)
{
    constexpr std::size_t kLength = 4096;
    const std::vector<float> impulse = fv3test::impulse(kLength), silence(kLength, 0.0f);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        fv3::earlyref_f early;
        early.setSampleRate(48000.0f);
        const fv3test::Stereo out = side == 0 ? fv3test::run(early, impulse, silence)
                                              : fv3test::run(early, silence, impulse);
        const std::vector<float>& heard = side == 0 ? out.left : out.right;
        for (int i = 0; i < fv3::earlyref_f::kTaps; ++i) {
            const auto at = static_cast<std::size_t>(early.tapDelay(side, i));
            EXPECT_GT(std::fabs(heard[at] - heard[at - 1]), 0.015f) << "tap " << i << " at " << at;
        }
    }
}

} // namespace
