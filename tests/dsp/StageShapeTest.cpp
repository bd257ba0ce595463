#include "StageShape.h"
#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "SolvanePlateDSP.h"
#include "StageSpec.h"
#include "StereoNoise.h"
#include "WetGate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int maximumBlockSize = 512;
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

// Each stage set so that it does audible work and keeps memory between blocks.
template <bool isHighPass>
void configure (CutEQ<float, isHighPass>& cut)
{
    cut.setCutoff (isHighPass ? 2000.0f : 1000.0f);
}
void configure (AirEQ<float>& air)
{
    air.setAmount (100.0f);
}
void configure (AnalogWarmth<float>& warmth)
{
    warmth.setAmount (100.0f);
}
void configure (FocusDucker& focus)
{
    focus.setParameters (100.0f, 150.0f);
}
// Above the probe noise's loudest sample, so that the gate closes over it.
void configure (WetGate& gate)
{
    gate.setParameters (true, -3.0f, 10.0f, 5.0f);
}
void configure (SolvanePlateDSP& engine)
{
    engine.applySettings();
}

template <typename Stage>
void prepareAndConfigure (Stage& stage, double sampleRate)
{
    stage.prepare (stageSpec (sampleRate, 2, maximumBlockSize));
    configure (stage);
}

// Runs input through the stage in blocks of blockSize; a keyed stage hears the input as its key.
template <typename Stage>
juce::AudioBuffer<float> run (Stage& stage, const juce::AudioBuffer<float>& input, int blockSize = maximumBlockSize)
{
    juce::AudioBuffer<float> output (input);
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
        if constexpr (isKeyedStage<Stage>)
        {
            const juce::AudioBuffer<float> key (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, start,
                                                length);
            stage.process (block, key);
        }
        else
        {
            stage.process (block);
        }
    }
    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

// The largest magnitude in the buffer, or infinity if any sample is not finite.
float peak (const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (channel, i);
            largest = std::isfinite (x) ? std::max (largest, std::abs (x)) : INFINITY;
        }
    return largest;
}

juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    return buffer;
}

template <typename Stage>
class StageShapeTest : public ::testing::Test
{};

using Stages = ::testing::Types<CutEQ<float, false>, CutEQ<float, true>, AirEQ<float>, AnalogWarmth<float>, FocusDucker,
                                SolvanePlateDSP, WetGate>;
TYPED_TEST_SUITE (StageShapeTest, Stages);
} // namespace

// A stage that has played loud noise and is then reset must answer exactly like one that only
// ever heard silence: any filter, envelope or tail left over would show here. Both have run the
// same number of blocks, so settings that glide block by block stand at the same point, and both
// are reset, so the engine's modulation restarts from the same phase in each.
TYPED_TEST (StageShapeTest, ResetLeavesNoTraceOfEarlierInput)
{
    const auto probe = stereoNoise (4 * maximumBlockSize, 0.5f, 7);
    for (const auto sampleRate : sampleRates)
    {
        TypeParam fresh, used;
        prepareAndConfigure (fresh, sampleRate);
        prepareAndConfigure (used, sampleRate);

        run (fresh, silence (8 * maximumBlockSize));
        run (used, stereoNoise (8 * maximumBlockSize, 1.0f));
        fresh.reset();
        used.reset();

        EXPECT_EQ (largestDifference (run (used, probe), run (fresh, probe)), 0.0f) << sampleRate << " Hz";
    }
}

// Silence in gives silence (or at most a trace far below hearing) out, and every block length up
// to the prepared largest gives finite output.
TYPED_TEST (StageShapeTest, SilenceStaysQuietAndAnyBlockLengthStaysFinite)
{
    constexpr int blockSizes[] = { 1, 7, 256, maximumBlockSize - 1, maximumBlockSize };
    for (const auto sampleRate : sampleRates)
    {
        TypeParam quiet;
        prepareAndConfigure (quiet, sampleRate);
        EXPECT_LT (peak (run (quiet, silence (4 * maximumBlockSize))), 1.0e-6f) << sampleRate << " Hz";

        for (const auto blockSize : blockSizes)
        {
            TypeParam stage;
            prepareAndConfigure (stage, sampleRate);
            const auto output = run (stage, stereoNoise (3 * maximumBlockSize, 0.5f), blockSize);
            EXPECT_LT (peak (output), 100.0f) << sampleRate << " Hz, blocks of " << blockSize;
        }
    }
}
