#include "StageProbes.h"
#include "StageSpec.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using LowPass = CutEQ<float, false>;
using HighPass = CutEQ<float, true>;
using LowPassProbe = CutEQProbe<float, false>;
using HighPassProbe = CutEQProbe<float, true>;

// The cuts design and filter in double precision; these are their references.
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;
using ReferenceFilter = juce::dsp::IIR::Filter<double>;

juce::Array<double> lowPassDesign (double sampleRate, float cutoff)
{
    return juce::dsp::IIR::Coefficients<double> (Designs::makeLowPass (sampleRate, cutoff, 0.7071)).coefficients;
}

juce::AudioBuffer<float> impulses (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.setSample (channel, 0, 1.0f);
    return buffer;
}
} // namespace

// Both sides of a stereo signal hear the same glide, sample for sample, and it ends on the exact
// design of its target.
TEST (CutEQ, EveryChannelFollowsTheSameGlideToTheExactTargetDesign)
{
    LowPass eq;
    eq.prepare (stageSpec (44100.0, 2));
    eq.setCutoff (20000.0f);
    eq.setCutoff (1000.0f);

    auto buffer = impulses (2, 1024);
    eq.process (buffer);
    EXPECT_EQ (LowPassProbe::coefficients (eq), lowPassDesign (44100.0, 1000.0f));
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;

    // The glide is heard: a filter fixed at 1000 Hz answers otherwise.
    ReferenceFilter fixed (new juce::dsp::IIR::Coefficients<double> (Designs::makeLowPass (44100.0, 1000.0, 0.7071)));
    EXPECT_NE (buffer.getSample (0, 0), (float) fixed.processSample (1.0));
}

// A prepared cut starts at the first cutoff it is given, without a glide from the top of the band,
// and glides to later ones in 20 ms at any rate, one step per sample whatever the channel count.
TEST (CutEQ, StartsAtItsFirstCutoffAndGlidesToTheNextInTheRampLengthOfTheRate)
{
    struct Case
    {
        double sampleRate;
        int channels;
        int steps;
        size_t filters;
    };
    const Case cases[] = { { 44100.0, 2, 882, 2 }, { 48000.0, 1, 960, 1 }, { 96000.0, 0, 1920, 1 } };

    for (const auto& c : cases)
    {
        HighPass eq;
        eq.prepare (stageSpec (c.sampleRate, c.channels));
        EXPECT_EQ (HighPassProbe::numFilters (eq), c.filters);

        eq.setCutoff (1000.0f);
        EXPECT_EQ (eq.cutoff().getCurrentValue(), 1000.0f) << c.sampleRate;
        EXPECT_FALSE (eq.cutoff().isSmoothing()) << c.sampleRate;

        eq.setCutoff (20.0f);
        juce::AudioBuffer<float> block ((int) c.filters, c.steps - 1);
        block.clear();
        eq.process (block);
        EXPECT_TRUE (eq.cutoff().isSmoothing()) << "one step short of the target at " << c.sampleRate;
        block.setSize ((int) c.filters, 1);
        block.clear();
        eq.process (block);
        EXPECT_EQ (eq.cutoff().getCurrentValue(), 20.0f);
    }
}

TEST (CutEQ, DesignsStayBelowHalfTheRateAtLowRates)
{
    for (const double sampleRate : { 22050.0, 32000.0 })
    {
        LowPass eq;
        eq.prepare (stageSpec (sampleRate, 1));
        const auto& c = LowPassProbe::coefficients (eq);
        for (const auto value : c)
            EXPECT_TRUE (std::isfinite (value));

        // A stable, unity-gain low-pass: an impulse settles and DC passes.
        juce::AudioBuffer<float> dc (1, 4096);
        for (int i = 0; i < 4096; ++i)
            dc.setSample (0, i, 1.0f);
        eq.process (dc);
        EXPECT_NEAR (dc.getSample (0, 4095), 1.0f, 1.0e-4f) << sampleRate;
    }
}

TEST (CutEQ, MatchesTheOneFilterPerChannelReadingForAnyChannelCountAndBlockSize)
{
    // The plain reading: one JUCE filter per channel sharing one coefficient object; while the
    // cutoff glides, a design every 32 samples from the start of each block for where the glide
    // will be then, the coefficients moving to it in a straight line one step per sample for all
    // channels; and the first cutoff taken at once.
    struct Reference
    {
        Reference (double sampleRate, int numChannels) : rate (sampleRate)
        {
            coefficients = new juce::dsp::IIR::Coefficients<double> (design (20000.0f));
            for (int channel = 0; channel < numChannels; ++channel)
                filters.emplace_back (coefficients);
            frequency.reset ((int) std::floor (HighPass::glideSeconds * sampleRate));
            frequency.setCurrentAndTargetValue (20000.0f);
        }

        std::array<double, 6> design (float cutoff) const { return Designs::makeHighPass (rate, cutoff, 0.7071); }

        void process (juce::AudioBuffer<float>& buffer)
        {
            const auto numSamples = buffer.getNumSamples();
            auto* c = coefficients->getRawCoefficients();
            const auto filterSample = [&] (int i)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.setSample (channel, i,
                                      (float) filters[(size_t) channel].processSample (buffer.getSample (channel, i)));
            };

            int i = 0;
            while (i < numSamples && frequency.isSmoothing())
            {
                const int steps = std::min (32, numSamples - i);
                std::array<double, 5> from, step;
                std::copy (c, c + 5, from.begin());
                const juce::dsp::IIR::Coefficients<double> to (design (last = frequency.skip (steps)));
                const auto* target = to.getRawCoefficients();
                for (int k = 0; k < 5; ++k)
                    step[(size_t) k] = (target[k] - from[(size_t) k]) / (double) steps;
                for (int n = 1; n <= steps; ++n, ++i)
                {
                    for (int k = 0; k < 5; ++k)
                        c[k] = n == steps ? target[k] : from[(size_t) k] + step[(size_t) k] * (double) n;
                    filterSample (i);
                }
            }
            if (i == numSamples)
                return;
            if (frequency.getTargetValue() != last)
                *coefficients = design (last = frequency.getTargetValue());
            for (; i < numSamples; ++i)
                filterSample (i);
        }

        double rate;
        float last = 20000.0f;
        juce::SmoothedValue<float> frequency;
        juce::dsp::IIR::Coefficients<double>::Ptr coefficients;
        std::vector<ReferenceFilter> filters;
    };

    struct Case
    {
        int channels;
        int blockSize;
    };
    const Case cases[] = { { 1, 64 }, { 2, 1 }, { 2, 50 }, { 3, 64 }, { 3, 600 }, { 4, 30 } };
    const float targets[] = { 300.0f, 300.0f, 40.0f, 1000.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, blocks of " << c.blockSize);
        HighPass eq;
        eq.prepare (stageSpec (48000.0, c.channels));
        Reference reference (48000.0, c.channels);

        const auto noise = stereoNoise (c.blockSize, 0.5f);
        for (int block = 0; block < 12; ++block)
        {
            // A new target every third block, mid-glide when blocks are short.
            if (block % 3 == 0)
            {
                eq.setCutoff (targets[block / 3]);
                if (block == 0)
                    reference.frequency.setCurrentAndTargetValue (targets[0]);
                else
                    reference.frequency.setTargetValue (targets[block / 3]);
            }

            juce::AudioBuffer<float> actual (c.channels, c.blockSize);
            for (int channel = 0; channel < c.channels; ++channel)
                actual.copyFrom (channel, 0, noise, channel % 2, 0, c.blockSize);
            auto expected = actual;

            eq.process (actual);
            reference.process (expected);

            for (int channel = 0; channel < c.channels; ++channel)
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                        << "block " << block << ", channel " << channel << ", sample " << i;
        }
    }
}

TEST (CutEQ, APairInOnePassSoundsLikeTheTwoCutsOneAfterTheOther)
{
    struct Case
    {
        int channels;
        int blockSize;
    };
    const Case cases[] = { { 1, 64 }, { 2, 1 }, { 2, 256 }, { 3, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, blocks of " << c.blockSize);
        HighPass pairedLow, separateLow;
        LowPass pairedHigh, separateHigh;
        for (auto* cut : { &pairedLow, &separateLow })
            cut->prepare (stageSpec (48000.0, c.channels));
        for (auto* cut : { &pairedHigh, &separateHigh })
            cut->prepare (stageSpec (48000.0, c.channels));

        const auto noise = stereoNoise (c.blockSize, 0.5f, 7);
        for (int block = 0; block < 40; ++block)
        {
            // Both cutoffs hold still for a while, then one glides while the other holds.
            if (block == 10)
            {
                pairedLow.setCutoff (150.0f);
                separateLow.setCutoff (150.0f);
            }
            if (block == 25)
            {
                pairedHigh.setCutoff (3000.0f);
                separateHigh.setCutoff (3000.0f);
            }

            juce::AudioBuffer<float> paired (c.channels, c.blockSize);
            for (int channel = 0; channel < c.channels; ++channel)
                paired.copyFrom (channel, 0, noise, channel % 2, 0, c.blockSize);
            auto separate = paired;

            pairedLow.processBlockThen (pairedHigh, paired);
            separateLow.process (separate);
            separateHigh.process (separate);

            for (int channel = 0; channel < c.channels; ++channel)
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_EQ (paired.getSample (channel, i), separate.getSample (channel, i))
                        << "block " << block << ", channel " << channel << ", sample " << i;
        }
    }
}

// Whatever a caller asks for, the glide heads for a cutoff inside the audible band, on both kinds.
TEST (CutEQ, ACutoffOutsideTheAudibleBandStopsAtItsEdge)
{
    struct Case
    {
        float requested, expected;
    };
    const Case cases[] = { { 50000.0f, 20000.0f }, { 5.0f, 20.0f }, { -100.0f, 20.0f }, { 1.0e9f, 20000.0f } };

    for (const auto& c : cases)
    {
        LowPass lowPass;
        HighPass highPass;
        lowPass.prepare (stageSpec (48000.0, 2));
        highPass.prepare (stageSpec (48000.0, 2));
        lowPass.setCutoff (c.requested);
        highPass.setCutoff (c.requested);
        EXPECT_EQ (lowPass.cutoff().getTargetValue(), c.expected) << c.requested;
        EXPECT_EQ (highPass.cutoff().getTargetValue(), c.expected) << c.requested;
    }
}
