/*
 * Checks the air shelf and the analog warmth stages each on its own, at 48 kHz through stageSpec,
 * always in the order prepare, setAmount, then process. The shelf's gain and coefficients move
 * only as samples pass, so the air checks process audio before reading its state through
 * AirEQProbe. The warmth checks cover where it switches on, its small-signal and full-drive
 * levels, its static curve against tanh of 0.85 u + 0.15 u |u|, a click-free switch, and a
 * bit-exact match with a reference built from juce::dsp::Oversampling and a juce::SmoothedValue
 * drive.
 */
#include "StageProbes.h"
#include "StageSpec.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every channel gets the same sine, starting at phase zero on sample 0, so sample 0 is exactly
// zero; the phase is computed in double and only the result is cast to float.
juce::AudioBuffer<float> sine (int numChannels, int numSamples, float amplitude, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i,
                              amplitude
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return buffer;
}

// The sample rate given here must be the one the stage was prepared at, or the response is read at
// the wrong point.
float magnitudeDb (const juce::dsp::IIR::Coefficients<float>& c, double frequency, double sampleRate)
{
    return juce::Decibels::gainToDecibels ((float) c.getMagnitudeForFrequency (frequency, sampleRate));
}
} // namespace

TEST (AirEQ, ShelfGainFollowsTheAmount)
{
    struct Case
    {
        float percent;
        float shelfDb;
    };
    // The expected gain is linear in the amount, 6 dB per 50 %, and 150 % and -10 % expect the
    // amount held to 0 to 100 %.
    const Case cases[] = { { 0.0f, 0.0f }, { 50.0f, 6.0f }, { 100.0f, 12.0f }, { 150.0f, 12.0f }, { -10.0f, 0.0f } };

    for (const auto& c : cases)
    {
        AirEQ<float> air;
        air.prepare (stageSpec (48000.0, 2));
        air.setAmount (c.percent);
        juce::AudioBuffer<float> block (2, 16);
        // 100 blocks of 16 samples are 1600 samples, past the 960-sample glide, so the
        // coefficients read below are the settled ones.
        for (int i = 0; i < 100; ++i)
            air.process (block);

        const auto& coefficients = AirEQProbe<float>::coefficients (air);
        EXPECT_NEAR (magnitudeDb (coefficients, 50.0, 48000.0), 0.0f, 0.05f) << c.percent;
        // Half the shelf's decibels at 10 kHz puts the shelf's midpoint there; 22 kHz, near the
        // top of a 48 kHz band, is allowed a looser 0.6 dB.
        EXPECT_NEAR (magnitudeDb (coefficients, 10000.0, 48000.0), c.shelfDb / 2.0f, 0.1f) << c.percent;
        EXPECT_NEAR (magnitudeDb (coefficients, 22000.0, 48000.0), c.shelfDb, 0.6f) << c.percent;
    }
}

// The shelf starts at its first amount and glides to the next over 20 ms, one step per sample
// whatever the block size.
TEST (AirEQ, AChangeGlidesOver20MillisecondsWhateverTheBlockSize)
{
    // 20 ms at 48 kHz: 0.02 × 48000 = 960 samples.
    constexpr int glideSamples = 960;
    for (const int blockSize : { 1, 64, 2048 })
    {
        AirEQ<float> air;
        air.prepare (stageSpec (48000.0, 2));
        const auto run = [&air, blockSize] (int samples)
        {
            for (int done = 0; done < samples; done += blockSize)
            {
                // The last block is cut short so that exactly the asked number of samples is
                // processed, even when it is no multiple of the block size.
                juce::AudioBuffer<float> block (2, std::min (blockSize, samples - done));
                block.clear();
                air.process (block);
            }
        };
        air.setAmount (50.0f);
        // Before any audio, the first amount is taken at once: one sample later the gain is
        // already 6 dB, not gliding up from zero.
        run (1);
        EXPECT_FLOAT_EQ (AirEQProbe<float>::currentGainDb (air), 6.0f) << blockSize;

        air.setAmount (100.0f);
        run (1);
        // The glide from 6 to 12 dB moves 6 / 960 = 0.00625 dB per sample, so one sample in it
        // reads 6.00625 dB.
        EXPECT_FLOAT_EQ (AirEQProbe<float>::currentGainDb (air), 6.0f + 6.0f / glideSamples) << blockSize;
        // 1 + 958 samples into the glide the gain is still short of 12 dB; the 960th sample lands
        // on it exactly.
        run (glideSamples - 2);
        EXPECT_LT (AirEQProbe<float>::currentGainDb (air), 12.0f) << blockSize;
        run (1);
        EXPECT_FLOAT_EQ (AirEQProbe<float>::currentGainDb (air), 12.0f) << blockSize;
    }
}

TEST (AirEQ, AtNoAirTheSignalPassesExactlyButAShelfComingBackToNoneRingsOut)
{
    AirEQ<float> air;
    air.prepare (stageSpec (48000.0, 2));
    // A 9 kHz tone lies where the shelf boosts, so any state left in the filter shows in the
    // output.
    const auto input = sine (2, 256, 0.5f, 9000.0, 48000.0);
    const auto maxDifference = [&input] (const juce::AudioBuffer<float>& output)
    {
        float largest = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (output.getSample (channel, i) - input.getSample (channel, i)));
        return largest;
    };

    auto block = input;
    air.process (block);
    // A fresh stage has no air, and the tone must come out bit for bit.
    EXPECT_EQ (maxDifference (block), 0.0f);

    // Up to the full boost and back, each glide 960 samples long.
    air.setAmount (100.0f);
    // Four blocks of 256 are 1024 samples, more than the 960 the glide needs to reach the full
    // boost.
    for (int i = 0; i < 4; ++i)
    {
        block = input;
        air.process (block);
    }
    air.setAmount (0.0f);
    // Three blocks are 768 of the 960 samples back down, so the gain is still above zero.
    for (int i = 0; i < 3; ++i)
    {
        block = input;
        air.process (block);
    }
    ASSERT_GT (AirEQProbe<float>::currentGainDb (air), 0.0f);
    // The remaining 960 - 768 = 192 samples end the glide exactly on this buffer's last sample, so
    // the next block starts flat.
    juce::AudioBuffer<float> glideEnd (2, 960 - 3 * 256);
    for (int channel = 0; channel < 2; ++channel)
        glideEnd.copyFrom (channel, 0, input, channel, 0, glideEnd.getNumSamples());
    air.process (glideEnd);

    // The first flat block: the shelf's memory still holds the boost, which must ring out.
    block = input;
    air.process (block);
    ASSERT_EQ (AirEQProbe<float>::currentGainDb (air), 0.0f);
    EXPECT_GT (maxDifference (block), 0.0f);
    // The ringing must stay small against the 0.5 tone: below 0.05 at any sample.
    EXPECT_LT (maxDifference (block), 0.05f);

    // By its end the memory has gone silent, and the signal passes exactly again.
    block = input;
    air.process (block);
    EXPECT_EQ (maxDifference (block), 0.0f);
}

TEST (AnalogWarmth, IsBypassedAtOrBelowATenthOfAPercentAndWorksJustAbove)
{
    struct Case
    {
        float percent;
        bool enabled;
    };
    // The switch point sits between 0.1 %, still bypassed, and 0.11 %, already shaping.
    for (const auto& c : { Case { 0.0f, false }, Case { 0.1f, false }, Case { 0.11f, true }, Case { 0.2f, true } })
    {
        AnalogWarmth<float> warmth;
        warmth.prepare (stageSpec (48000.0, 2, 512));
        warmth.setAmount (c.percent);
        auto buffer = sine (2, 512, 0.9f, 1000.0, 48000.0);
        const auto original = buffer;
        warmth.process (buffer);
        EXPECT_EQ (AnalogWarmthProbe<float>::isEnabled (warmth), c.enabled) << c.percent;

        int changed = 0;
        for (int i = 0; i < 512; ++i)
            changed += buffer.getSample (0, i) != original.getSample (0, i) ? 1 : 0;
        if (c.enabled)
            EXPECT_GT (changed, 256) << c.percent << " % shapes the signal";
        else
            EXPECT_EQ (changed, 0) << c.percent << " % leaves it untouched";
    }
}

TEST (AnalogWarmth, QuietSignalsLoseAboutOnePointFourDecibels)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (stageSpec (48000.0, 2, 4800));
    warmth.setAmount (0.2f);
    auto buffer = sine (2, 4800, 0.001f, 500.0, 48000.0);
    // The first pass lets the stage's filters settle from silence; only the second, fed a fresh
    // tone, is measured, over its later half.
    for (int pass = 0; pass < 2; ++pass)
    {
        buffer = sine (2, 4800, 0.001f, 500.0, 48000.0);
        warmth.process (buffer);
    }
    // Drive 1.0028 into a curve with slope 0.85 at zero.
    EXPECT_NEAR (buffer.getMagnitude (0, 2400, 2400), 0.001f * 0.85f * 1.0028f, 2.0e-5f);
}

TEST (AnalogWarmth, ASteadyQuarterAtFullDriveSettlesAtTheCurveValue)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (stageSpec (48000.0, 1, 1024));
    warmth.setAmount (100.0f);
    juce::AudioBuffer<float> buffer (1, 1024);
    for (int pass = 0; pass < 4; ++pass)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 1024);
        warmth.process (buffer);
    }
    // At 100 % the drive is the full 12 dB: 10^(12/20) ≈ 3.98107.
    EXPECT_NEAR (AnalogWarmthProbe<float>::currentDrive (warmth), 3.98107f, 1.0e-4f);
    // 0.25 × 3.98107 ≈ 0.9953; the blend 0.85 × 0.9953 + 0.15 × 0.9953² ≈ 0.9946, and tanh of that
    // is about 0.759.
    EXPECT_NEAR (buffer.getSample (0, 1023), 0.759f, 1.0e-3f);
}

TEST (AnalogWarmth, TheCurveIsTanhOfTheBlendWithinAFewUlpsAndOdd)
{
    double worstError = 0.0;
    float worstAt = 0.0f;
    // About 600 000 points across ±30, each checked for the bound of 1 and for exact odd symmetry.
    for (float u = -30.0f; u <= 30.0f; u += 1.0e-4f)
    {
        // The blend uses u |u|, which keeps it odd, so the reference is odd too.
        const auto exact = std::tanh (0.85 * (double) u + 0.15 * (double) u * std::abs ((double) u));
        const auto curve = AnalogWarmth<float>::shape (u);
        ASSERT_LE (std::abs (curve), 1.0f) << u;
        ASSERT_EQ (AnalogWarmth<float>::shape (-u), -curve) << u;
        if (const auto error = std::abs ((double) curve - exact); error > worstError)
        {
            worstError = error;
            worstAt = u;
        }
    }
    // The error here is absolute, at most 2.5e-7 anywhere across the sweep.
    EXPECT_LT (worstError, 2.5e-7) << "at " << worstAt;

    // Overload saturates instead of spreading a non-number downstream.
    const auto infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ (AnalogWarmth<float>::shape (infinity), 1.0f);
    EXPECT_EQ (AnalogWarmth<float>::shape (-infinity), -1.0f);
    EXPECT_TRUE (std::isfinite (AnalogWarmth<float>::shape (std::numeric_limits<float>::quiet_NaN())));

    // Tiny inputs keep their relative precision.
    for (const float u : { 1.0e-30f, 1.0e-8f, 1.0e-4f, 0.01f })
    {
        // For positive u, u |u| equals u², so this is the same blend as above.
        const auto exact = std::tanh (0.85 * (double) u + 0.15 * (double) u * (double) u);
        // The tolerance scales with the exact value, so even at 1e-30, where the result is near
        // 0.85e-30, it must keep its leading digits.
        EXPECT_NEAR (AnalogWarmth<float>::shape (u), exact, 2.0e-7 * exact) << u;
    }
}

// Relative to the signal, from the smallest normal input to far past the drive's 12 dB on a full-scale
// peak: tiny inputs pass with their precision, the knee and the saturation within a few ulps.
TEST (AnalogWarmth, TheCurveStaysWithinAFewUlpsRelativeOverEveryDecade)
{
    struct Range
    {
        const char* label;
        float from, to;
    };
    // Each step multiplies u by 1.00002, about 115 000 points per decade; a full-scale peak driven
    // by 12 dB reaches about 4, well inside the last range, which goes on to 64.
    for (const auto& range : { Range { "tiny", 1.0e-37f, 1.0e-3f }, Range { "near the knee", 1.0e-3f, 1.0f },
                               Range { "saturating", 1.0f, 8.0f }, Range { "saturated", 8.0f, 64.0f } })
    {
        double worst = 0.0;
        float worstAt = 0.0f;
        for (float u = range.from; u <= range.to; u *= 1.00002f)
        {
            const auto exact = std::tanh (0.85 * (double) u + 0.15 * (double) u * (double) u);
            // The error is divided by the exact value, so tiny inputs are held to the same
            // relative bound as large ones.
            if (const auto error = std::abs ((double) AnalogWarmth<float>::shape (u) - exact) / exact; error > worst)
            {
                worst = error;
                worstAt = u;
            }
        }
        EXPECT_LT (worst, 3.0e-7) << range.label << " at " << worstAt;
    }
}

// Switching the warmth on or off over a held tone crossfades: no sample steps further from the last
// than the steady bypassed or saturated tone does at its steepest, on either channel.
TEST (AnalogWarmth, SwitchingOnOrOffOverAHeldToneNeverSteps)
{
    // The amount changes at block 8 of 16, sample 2048.
    constexpr int blockSize = 256, blocks = 16, switchBlock = 8;
    const auto render = [] (float before, float after)
    {
        AnalogWarmth<float> warmth;
        warmth.prepare (stageSpec (48000.0, 2, blockSize));
        auto tone = sine (2, blockSize * blocks, 0.5f, 150.0, 48000.0);
        for (int block = 0; block < blocks; ++block)
        {
            warmth.setAmount (block < switchBlock ? before : after);
            juce::AudioBuffer<float> slice (tone.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
            warmth.process (slice);
        }
        return tone;
    };
    const auto steepestStep = [] (const juce::AudioBuffer<float>& audio, int channel)
    {
        float steepest = 0.0f;
        // After the first block, where the saturated tone's filters start from silence.
        for (int i = blockSize + 1; i < audio.getNumSamples(); ++i)
            steepest = std::max (steepest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
        return steepest;
    };

    // The steady bypassed and steady 60 % renders set the yardstick; a switched render may step at
    // most 1.2 times the steeper of the two.
    const auto bypassed = render (0.0f, 0.0f), saturated = render (60.0f, 60.0f);
    for (const auto& [before, after] : { std::pair { 0.0f, 60.0f }, std::pair { 60.0f, 0.0f } })
    {
        const auto switched = render (before, after);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LE (steepestStep (switched, channel),
                       1.2f * std::max (steepestStep (bypassed, channel), steepestStep (saturated, channel)))
                << before << " % to " << after << " %, channel " << channel;
    }
}

// The warmth as it was built on juce::dsp::Oversampling with the curve sample by sample: the stage
// must give the same output to the bit, drive glide included.
TEST (AnalogWarmth, MatchesTheCurveAroundJucesOversamplerBitForBit)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256, numSamples = blockSize * 188;
    struct Case
    {
        const char* label;
        float fromPercent, toPercent;
        bool tone;
    };
    const Case cases[] = {
        { "100 % on noise", 100.0f, 100.0f, false },
        { "50 % on noise", 50.0f, 50.0f, false },
        { "100 % on a held tone", 100.0f, 100.0f, true },
        { "50 % on a held tone", 50.0f, 50.0f, true },
        { "50 % gliding to 100 % on noise", 50.0f, 100.0f, false },
    };

    for (const auto& c : cases)
    {
        // Up to the chain's ceiling, 0 dBFS, on the tone; about -18 dBFS of noise as the benchmark feeds.
        const auto input = c.tone ? sine (2, numSamples, 1.0f, 110.0, sampleRate) : stereoNoise (numSamples, 0.25f);

        auto ours = input;
        AnalogWarmth<float> warmth;
        warmth.prepare (stageSpec (sampleRate, 2, blockSize));
        warmth.setAmount (c.fromPercent);

        auto theirs = input;
        // Two channels, factor 1 for twice the rate, half-band polyphase IIR filters, highest
        // quality, and no integer-latency padding.
        juce::dsp::Oversampling<float> oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                    true, false);
        oversampler.initProcessing (blockSize);
        const auto driveAt = [] (float percent)
        { return juce::Decibels::decibelsToGain (percent * AnalogWarmth<float>::maximumDriveDb / 100.0f); };
        juce::SmoothedValue<float> drive;
        // floor(0.02 × 48000) = 960 linear steps, but getNextValue runs once per oversampled
        // sample, two for each input sample.
        drive.reset ((int) std::floor (0.02 * sampleRate));
        drive.setCurrentAndTargetValue (driveAt (c.fromPercent));

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // Both chains take the new amount at the same point, the start of block 4, sample
            // 1024.
            if (start == blockSize * 4)
            {
                warmth.setAmount (c.toPercent);
                drive.setTargetValue (driveAt (c.toPercent));
            }
            juce::AudioBuffer<float> slice (ours.getArrayOfWritePointers(), 2, start, blockSize);
            warmth.process (slice);

            // The block views the same slice of the reference buffer; the oversampled copy is
            // shaped in place and then filtered back down into it.
            juce::dsp::AudioBlock<float> block (theirs.getArrayOfWritePointers(), 2, (size_t) start, blockSize);
            auto up = oversampler.processSamplesUp (block);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                // One drive value per oversampled sample, shared by both channels.
                const auto gain = drive.getNextValue();
                for (size_t channel = 0; channel < 2; ++channel)
                    up.setSample ((int) channel, (int) i,
                                  AnalogWarmth<float>::shape (up.getSample ((int) channel, (int) i) * gain));
            }
            oversampler.processSamplesDown (block);
        }

        int mismatches = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                mismatches += ours.getSample (channel, i) == theirs.getSample (channel, i) ? 0 : 1;
        // Equality is exact, not within a tolerance: any differing sample on either channel
        // counts.
        EXPECT_EQ (mismatches, 0) << c.label;
        // The right channel must keep more than half the input's peak, so two silent or broken
        // outputs cannot pass as equal.
        EXPECT_GT (ours.getMagnitude (1, 0, numSamples), 0.5f * input.getMagnitude (1, 0, numSamples)) << c.label;
    }
}
