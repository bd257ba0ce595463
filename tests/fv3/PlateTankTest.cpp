#include "fv3/strev_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "DecayMeasurement.h"
#include "TestSignals.h"

namespace {

using Line = fv3::strev_f::Line;

// The wet part of the output: the tank passes its input through at unity.
fv3test::Stereo wetImpulseResponse(fv3::strev_f& tank, std::size_t length)
{
    const std::vector<float> in = fv3test::impulse(length);
    fv3test::Stereo out = fv3test::run(tank, in, in);
    for (std::vector<float>* channel : { &out.left, &out.right })
        for (std::size_t i = 0; i < length; ++i)
            (*channel)[i] -= in[i];
    return out;
}

TEST(PlateTank, LineLengthsExcursionAndWholeLoopTankDelay)
{
    struct Case {
        float fs;
        float rs;
        std::array<long, fv3::strev_f::kLines> lengths; // in Line order
        long excursion;
        long tankDelay;
    };
    const Case cases[] = {
        { 44100.0f, 1.0f, { 210, 158, 561, 410, 995, 1345, 2667, 3935, 6598, 5512, 6248, 4686 }, 47, 7996 },
        { 48000.0f, 1.0f, { 229, 172, 611, 446, 1083, 1464, 2903, 4283, 7182, 5999, 6801, 5101 }, 51, 8704 },
        { 96000.0f, 1.0f, { 458, 345, 1222, 893, 2167, 2928, 5806, 8567, 14364, 11999, 13602, 10202 }, 103, 17408 },
        { 48000.0f, 0.5f, { 114, 86, 305, 223, 541, 732, 1451, 2141, 3591, 2999, 3400, 2550 }, 51, 4351 },
        // The excursion follows the rate only.
        { 96000.0f, 0.5f, { 229, 172, 611, 446, 1083, 1464, 2903, 4283, 7182, 5999, 6801, 5101 }, 103, 8704 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " rs " << c.rs);
        fv3::strev_f tank;
        tank.setSampleRate(c.fs);
        tank.setRSFactor(c.rs);
        for (int i = 0; i < fv3::strev_f::kLines; ++i)
            EXPECT_EQ(tank.length(static_cast<Line>(i)), c.lengths[i]) << "line " << i;
        EXPECT_EQ(tank.excursion(0), c.excursion);
        EXPECT_EQ(tank.excursion(1), c.excursion);
        EXPECT_EQ(tank.tankDelay(), c.tankDelay);
    }
}

TEST(PlateTank, OutputTapIndices)
{
    struct Case {
        float fs;
        float rs;
        std::array<long, fv3::strev_f::kOutputTaps> left, right;
    };
    const Case cases[] = {
        { 48000.0f, 1.0f, { 429, 4796, 3085, 3219, 3209, 301, 1719 }, { 569, 5849, 1980, 4311, 3404, 540, 195 } },
        { 44100.0f, 1.0f, { 394, 4406, 2834, 2957, 2948, 277, 1579 }, { 523, 5374, 1819, 3960, 3128, 496, 179 } },
        { 96000.0f, 1.0f, { 858, 9593, 6170, 6438, 6419, 603, 3438 }, { 1138, 11699, 3961, 8622, 6809, 1080, 390 } },
        { 48000.0f, 0.5f, { 214, 2398, 1542, 1609, 1604, 150, 859 }, { 284, 2924, 990, 2155, 1702, 270, 97 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " rs " << c.rs);
        fv3::strev_f tank;
        tank.setSampleRate(c.fs);
        tank.setRSFactor(c.rs);
        for (int k = 0; k < fv3::strev_f::kOutputTaps; ++k) {
            EXPECT_EQ(tank.outputTap(0, k), c.left[k]) << "left tap " << k;
            EXPECT_EQ(tank.outputTap(1, k), c.right[k]) << "right tap " << k;
        }
    }
}

TEST(PlateTank, DecayAndAutomaticDiffusionFollowRt60)
{
    struct Case {
        float rt60;
        float decay;
        float diffusion2;
    };
    // 48 kHz, rs 1: tankDelay 8704 samples.
    const Case cases[] = {
        { 0.1f, 3.63078e-6f, 0.25f },
        { 0.5f, 0.0816582f, 0.25f },
        { 1.0f, 0.2857591f, 0.4357591f },
        { 2.0f, 0.5345644f, 0.5f },
        { 8.0f, 0.8550667f, 0.5f },
        { 0.0f, 0.0f, 0.25f },
        { -1.0f, 0.0f, 0.25f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rt60 " << c.rt60);
        fv3::strev_f tank;
        tank.setdiffusion2(0.3f);
        tank.setrt60(c.rt60);
        EXPECT_NEAR(tank.decay(), c.decay, c.decay * 1e-5f);
        EXPECT_FLOAT_EQ(tank.diffusion2(), c.diffusion2);
    }
}

TEST(PlateTank, ManualDiffusion2LastsUntilTheNextDerivation)
{
    fv3::strev_f tank;
    tank.setrt60(1.0f);
    tank.setdiffusion2(0.3655f);
    tank.setRSFactor(1.0f);
    EXPECT_FLOAT_EQ(tank.diffusion2(), 0.3655f) << "an unchanged room size derives nothing";

    tank.setRSFactor(0.5f);
    // 48 kHz, rs 0.5: tankDelay 4351, decay 0.5346413.
    EXPECT_NEAR(tank.decay(), 0.5346413f, 1e-5f);
    EXPECT_FLOAT_EQ(tank.diffusion2(), 0.5f);

    tank.setdiffusion2(0.3655f);
    tank.setrt60(1.0f);
    EXPECT_FLOAT_EQ(tank.diffusion2(), 0.5f);
}

TEST(PlateTank, DcCutCoefficient)
{
    struct Case {
        float fs;
        float hz;
        float coefficient;
    };
    const Case cases[] = {
        { 48000.0f, 10.0f, 0.997735f }, { 44100.0f, 10.0f, 0.997535f },
        { 48000.0f, 30000.0f, -1.0f }, // clamped to fs / 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " cut " << c.hz);
        fv3::strev_f tank;
        tank.setSampleRate(c.fs);
        tank.setdccutfreq(c.hz);
        EXPECT_NEAR(tank.dcCutCoefficient(), c.coefficient, 2e-6f);
    }
}

TEST(PlateTank, FirstWetSampleOfAnImpulse)
{
    struct Case {
        float fs;
        float rs;
        std::size_t left, right;
    };
    const Case cases[] = {
        { 48000.0f, 1.0f, 428, 568 },
        { 48000.0f, 0.5f, 213, 283 },
        { 44100.0f, 1.0f, 393, 522 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fs " << c.fs << " rs " << c.rs);
        fv3::strev_f tank;
        tank.setSampleRate(c.fs);
        tank.setRSFactor(c.rs);
        const fv3test::Stereo wet = wetImpulseResponse(tank, 2048);
        const auto firstNonZero = [](const std::vector<float>& x) {
            return static_cast<std::size_t>(
                std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
        };
        EXPECT_EQ(firstNonZero(wet.left), c.left);
        EXPECT_EQ(firstNonZero(wet.right), c.right);
    }
}

// The decay time holds in the 1 kHz octave across rates and settings, at the diffusion the plate
// engine uses.
TEST(PlateTank, MeasuredT30MatchesRt60)
{
    struct Case {
        float fs;
        float rs;
    };
    const Case rates[] = { { 44100.0f, 0.99f }, { 48000.0f, 1.0f }, { 96000.0f, 1.0f }, { 192000.0f, 0.99f } };
    const float settings[] = { 0.5f, 2.0f, 6.0f, 12.0f };
    for (const Case& c : rates) {
        for (float rt60 : settings) {
            SCOPED_TRACE(testing::Message() << "fs " << c.fs << " rs " << c.rs << " rt60 " << rt60);
            fv3::strev_f tank;
            tank.setSampleRate(c.fs);
            tank.setRSFactor(c.rs);
            tank.setrt60(rt60);
            tank.setidiffusion1(0.3655f);
            tank.setidiffusion2(0.3655f);
            tank.setdiffusion1(0.3655f);
            tank.setdiffusion2(0.3655f);
            // Long enough for the curve to pass −50 dB, so the end of the run barely bends it at −35.
            const auto length = static_cast<std::size_t>(c.fs * (0.9f * rt60 + 0.2f));
            const fv3test::Stereo wet = wetImpulseResponse(tank, length);
            const double t30 = fv3test::octaveT30(wet.left, wet.right, c.fs);
            EXPECT_NEAR(t30 / rt60, 1.0, 0.1) << "T30 " << t30 << " s";
        }
    }
}

// With the modulation off, a long decay is measured to a few percent, so a slip of 5 %, about the
// least a listener hears, fails here while it passes the wider tolerance above.
TEST(PlateTank, UnmodulatedLongDecayHoldsItsT30ToThreePercent)
{
    for (float rt60 : { 4.0f, 8.0f }) {
        SCOPED_TRACE(testing::Message() << "rt60 " << rt60);
        fv3::strev_f tank;
        tank.setSampleRate(48000.0f);
        tank.setRSFactor(1.0f);
        tank.setrt60(rt60);
        tank.setspin(0.0f);
        tank.setspindiff(0.0f);
        tank.setwander(0.0f);
        tank.setmodulationnoise1(0.0f);
        tank.setmodulationnoise2(0.0f);
        tank.setidiffusion1(0.3655f);
        tank.setidiffusion2(0.3655f);
        tank.setdiffusion1(0.3655f);
        tank.setdiffusion2(0.3655f);
        const auto length = static_cast<std::size_t>(48000.0f * (0.9f * rt60 + 0.2f));
        const fv3test::Stereo wet = wetImpulseResponse(tank, length);
        const double t30 = fv3test::octaveT30(wet.left, wet.right, 48000.0);
        EXPECT_NEAR(t30 / rt60, 1.0, 0.03) << "T30 " << t30 << " s";
    }
}

// The decay the tank reports for a frequency is the one it rings with, octave by octave, where the
// damping shortens the highs and the make-up lengthens the lows against the 1 kHz setting. An
// octave's T30 lies between the times at its edges, nearer the longer one, as the slower decay
// outlasts the faster.
TEST(PlateTank, ReverbTimeAcrossFrequencyIsTheMeasuredOne)
{
    struct Case {
        float rt60;
        float rs;
    };
    const Case cases[] = { { 1.4f, 0.33f }, { 3.0f, 1.0f }, { 0.6f, 0.6f } };
    for (const Case& c : cases) {
        fv3::strev_f tank;
        tank.setRSFactor(c.rs);
        tank.setrt60(c.rt60);
        const fv3test::Stereo wet = wetImpulseResponse(tank, static_cast<std::size_t>(4.0f * c.rt60 * 48000.0f));
        for (double hz : { 125.0, 500.0, 1000.0, 4000.0, 8000.0 }) {
            SCOPED_TRACE(testing::Message() << "rt60 " << c.rt60 << " rs " << c.rs << ", octave at " << hz << " Hz");
            const double longest = fv3::strev_f::reverbTime(hz / std::sqrt(2.0), 48000.0f, c.rs, c.rt60);
            const double shortest = fv3::strev_f::reverbTime(hz * std::sqrt(2.0), 48000.0f, c.rs, c.rt60);
            const double measured = fv3test::octaveT30(wet.left, wet.right, 48000.0, hz);
            EXPECT_GE(measured, 0.9 * shortest);
            EXPECT_LE(measured, 1.1 * longest);
        }
    }
}

TEST(PlateTank, LfoModulatesTheTail)
{
    const std::size_t length = 48000;
    const auto tailWith = [&](float spin) {
        fv3::strev_f tank;
        tank.setmodulationnoise1(0.0f);
        tank.setmodulationnoise2(0.0f);
        tank.setspindiff(0.0f);
        tank.setspin(spin);
        return wetImpulseResponse(tank, length);
    };
    const fv3test::Stereo still = tailWith(0.0f);
    const fv3test::Stereo moving = tailWith(2.0f);
    const fv3test::Stereo movingAgain = tailWith(2.0f);
    EXPECT_EQ(moving.left, movingAgain.left);

    std::vector<float> difference(length);
    for (std::size_t i = 0; i < length; ++i)
        difference[i] = moving.left[i] - still.left[i];
    const std::size_t from = length / 4;
    EXPECT_GT(fv3test::energy(difference, from, length), 0.1 * fv3test::energy(still.left, from, length));
}

// A host re-sends every setting whenever any one of them moves; settings that stay the same must
// leave the running tail exactly as it is, the modulation of both sides included.
TEST(PlateTank, ResendingUnchangedSettingsLeavesTheTailAlone)
{
    const std::vector<float> burst = fv3test::noise(6000, 21);
    const std::vector<float> silence(24000, 0.0f);
    const auto configure = [](fv3::strev_f& tank) {
        tank.setwander(0.6f);
        tank.setspin(1.3f);
        tank.setspindiff(0.2f);
        tank.setspinlimit(2.5f);
        tank.setdccutfreq(5.0f);
        tank.setrt60(1.4f);
        tank.setRSFactor(0.4f);
    };
    fv3::strev_f untouched, resent;
    configure(untouched);
    configure(resent);
    fv3test::run(untouched, burst, burst);
    fv3test::run(resent, burst, burst);
    configure(resent);
    const fv3test::Stereo expected = fv3test::run(untouched, silence, silence);
    const fv3test::Stereo actual = fv3test::run(resent, silence, silence);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
}

TEST(PlateTank, GeometryStaysValidAtEveryRateAndRoomSize)
{
    const float rates[] = { 8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f,
        192000.0f, 384000.0f, 705600.0f, 768000.0f };
    const float sizes[] = { 0.01f, 0.05f, 0.5f, 1.0f };
    for (float fs : rates) {
        fv3::strev_f tank;
        tank.setSampleRate(fs);
        for (float rs : sizes) {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " rs " << rs);
            tank.setRSFactor(rs);
            for (int i = 0; i < fv3::strev_f::kLines; ++i)
                EXPECT_GE(tank.length(static_cast<Line>(i)), 1);
            for (int c = 0; c < 2; ++c) {
                const Line modulated = c == 0 ? Line::ModulatedAllpassL : Line::ModulatedAllpassR;
                EXPECT_GE(tank.excursion(c), 1);
                EXPECT_LE(tank.excursion(c), tank.length(modulated));
                for (int k = 0; k < fv3::strev_f::kOutputTaps; ++k)
                    EXPECT_GE(tank.outputTap(c, k), 1);
            }
        }
    }
}

// Blocks are cut into runs at ring ends and the output taps are summed after each run; how the
// host slices the audio must not show in the result at any rate or room size. (Without
// modulation: the oscillators are renormalised once per block.)
TEST(PlateTank, OutputDoesNotDependOnTheBlockSize)
{
    const float rates[] = { 8000.0f, 11025.0f, 48000.0f, 192000.0f };
    const float sizes[] = { 0.3f, 1.0f };
    const std::vector<float> left = fv3test::noise(6000, 5), right = fv3test::noise(6000, 6);
    for (float fs : rates)
        for (float rs : sizes) {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " rs " << rs);
            fv3::strev_f whole, single;
            for (fv3::strev_f* tank : { &whole, &single }) {
                tank->setSampleRate(fs);
                tank->setrt60(3.0f);
                tank->setRSFactor(rs);
                tank->setwander(0.0f);
                tank->setmodulationnoise2(0.0f);
            }
            std::vector<float> wholeL(left.size()), wholeR(left.size()), singleL(left.size()), singleR(left.size());
            whole.processreplace(left.data(), right.data(), wholeL.data(), wholeR.data(), left.size());
            for (std::size_t i = 0; i < left.size(); ++i)
                single.processreplace(&left[i], &right[i], &singleL[i], &singleR[i], 1);
            EXPECT_EQ(wholeL, singleL);
            EXPECT_EQ(wholeR, singleR);
        }
}

} // namespace
