/*
 * Tests how the four cut parameters reach their filters' cutoff smoothers through the probe, that
 * a page change alters neither audio nor settings, and that choosing a preset loads its values,
 * cutoffs and engine settings. A change while playing glides linearly over rampSteps samples. A
 * change made before prepare becomes the cutoff's starting point with no glide. Sending the same
 * target again leaves a running glide alone. Silent blocks of any length let a test advance a
 * glide by a single sample or by the rest of a ramp.
 */
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr int blockSize = 512;

void process (SolvanePlateAudioProcessor& p, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Prepared, with the glides that preparation starts already run out.
void startPlaying (SolvanePlateAudioProcessor& p, double sampleRate)
{
    p.prepareToPlay (sampleRate, blockSize);
    process (p, blockSize);
}

// Steps left in a glide, counted on a copy so the processor's smoother stays where it is.
int stepsLeft (juce::SmoothedValue<float> smoother)
{
    // A smoother already at rest gives 0; each getNextValue call on the copy counts one step until
    // isSmoothing turns false.
    int steps = 0;
    for (; smoother.isSmoothing(); ++steps)
        smoother.getNextValue();
    return steps;
}

int rampSteps (double sampleRate)
{
    // Ramp length in samples, rounded down: a glide of 0.02 s would take 960 steps at 48000 Hz and
    // 882 at 44100 Hz.
    return (int) std::floor (CutEQ<float, false>::glideSeconds * sampleRate);
}

const char* const cutIds[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };
} // namespace

TEST (ParameterRouting, CutChangeDuringPlaybackGlidesLinearlyToItsTarget)
{
    struct Case
    {
        const char* id;
        double sampleRate;
        float target;
    };
    // Three sample rates, so the step count is checked against rampSteps at more than one rate.
    const Case cases[] = {
        { "inHiCut", 48000.0, 5000 },
        { "inLoCut", 44100.0, 300 },
        { "eqHiCut", 96000.0, 8000 },
        { "eqLoCut", 48000.0, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        SolvanePlateAudioProcessor processor;
        startPlaying (processor, c.sampleRate);
        // A reference into the processor's own smoother, valid for as long as this processor
        // lives.
        auto& cutoff = SolvanePlateAudioProcessorProbe (processor).cutFrequency (c.id);
        const auto start = plainValue (processor, c.id);
        // startPlaying has already run out the glide that prepare starts, so the cutoff rests at
        // the parameter's value.
        ASSERT_EQ (cutoff.getCurrentValue(), start);

        setPlainValue (processor, c.id, c.target);
        // One sample on both channels: the glide has taken one step, the same on each.
        process (processor, 1);

        const auto steps = rampSteps (c.sampleRate);
        // The stored value has passed through the parameter's 0 ... 1 form, so it may differ
        // slightly from c.target; the smoother's target must equal the stored value exactly.
        const auto target = plainValue (processor, c.id);
        EXPECT_NEAR (target, c.target, 1.0e-2f);
        EXPECT_EQ (cutoff.getTargetValue(), target);
        EXPECT_EQ (stepsLeft (cutoff), steps - 1);
        // After one of N equal steps the cutoff stands at start + (target − start) / N; for
        // example, 1000 to 5000 Hz over 960 steps gives about 1004.17 Hz.
        EXPECT_NEAR (cutoff.getCurrentValue(), start + (target - start) / (float) steps,
                     1.0e-3f * std::abs (target - start));

        // The remaining N − 1 samples must end the glide exactly on the target.
        process (processor, steps - 1);
        EXPECT_EQ (cutoff.getCurrentValue(), target);
        EXPECT_FALSE (cutoff.isSmoothing());
    }
}

TEST (ParameterRouting, CutChangeBeforePlaybackIsWhereTheCutStarts)
{
    struct Case
    {
        const char* id;
        float target;
    };
    const Case cases[] = { { "inHiCut", 4000 }, { "inLoCut", 250 }, { "eqHiCut", 9000 }, { "eqLoCut", 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, c.id, c.target);
        const auto target = plainValue (processor, c.id);
        EXPECT_NEAR (target, c.target, 1.0e-2f);

        // A prepared cut starts where its parameter stands, without a glide from elsewhere.
        processor.prepareToPlay (48000.0, blockSize);
        auto& cutoff = SolvanePlateAudioProcessorProbe (processor).cutFrequency (c.id);
        // Even after one sample, the cutoff sits exactly on the target with no glide running.
        process (processor, 1);
        EXPECT_EQ (cutoff.getCurrentValue(), target);
        EXPECT_FALSE (cutoff.isSmoothing());
    }
}

TEST (ParameterRouting, SameCutTargetAgainDoesNotRestartTheGlide)
{
    for (const auto* id : cutIds)
    {
        SCOPED_TRACE (id);
        SolvanePlateAudioProcessor processor;
        startPlaying (processor, 48000.0);
        auto& cutoff = SolvanePlateAudioProcessorProbe (processor).cutFrequency (id);
        const auto steps = rampSteps (48000.0);

        // Inside the range of every cut parameter.
        constexpr float target = 1000;
        setPlainValue (processor, id, target);
        // After block k, N − k steps should remain; a repeat that restarted the glide would put
        // the count back at N − 1.
        for (int block = 1; block <= 4; ++block)
        {
            if (block > 1)
            {
                // The host may send the same value again, and every block re-applies it.
                setPlainValue (processor, id, target);
            }
            process (processor, 1);
            EXPECT_EQ (stepsLeft (cutoff), steps - block) << "after block " << block;
        }
    }
}

TEST (ParameterRouting, PageChangeLeavesTheSoundAndEverySettingAsTheyWere)
{
    // Two identical instances get the same noise; only the first changes its page, at block 2.
    SolvanePlateAudioProcessor paged, unpaged;
    for (auto* p : { &paged, &unpaged })
        p->prepareToPlay (48000.0, blockSize);

    // A fixed seed keeps the noise, and therefore any failing sample, the same on every run.
    juce::Random random (3);
    juce::MidiBuffer midi;
    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> input (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, random.nextFloat() - 0.5f);

        if (block == 2)
            setPlainValue (paged, "pageNum", 1);

        // processBlock works in place, so the paged instance gets a copy of the input and the
        // unpaged one gets the input itself.
        auto pagedOutput = input;
        paged.processBlock (pagedOutput, midi);
        unpaged.processBlock (input, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (pagedOutput.getSample (channel, i), input.getSample (channel, i))
                    << "block " << block << ", channel " << channel << ", sample " << i;
    }

    auto pagedValues = allPlainValues (paged);
    EXPECT_EQ (pagedValues.at ("pageNum"), 1);
    // With the page set back to 0, every other value must match the untouched instance.
    pagedValues["pageNum"] = 0;
    EXPECT_EQ (pagedValues, allPlainValues (unpaged));
    EXPECT_EQ (SolvanePlateAudioProcessorProbe (paged).engineSettings(),
               SolvanePlateAudioProcessorProbe (unpaged).engineSettings());
}

TEST (ParameterRouting, ChoosingDrumPlateMLoadsItsValuesCutsAndEngineSettings)
{
    struct Expected
    {
        const char* id;
        float value;
    };
    const Expected written[] = {
        { "preDelay", 12 }, { "decay", 1.9f }, { "roomSize", 38 }, { "modDepth", 55 }, { "dampingLoFreq", 80 },
    };
    const Expected cuts[] = { { "inHiCut", 16000 }, { "inLoCut", 60 }, { "eqHiCut", 14000 }, { "eqLoCut", 60 } };

    // Checked both before prepare and while playing, since a cut change behaves differently in the
    // two cases.
    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "during playback" : "before playback");
        SolvanePlateAudioProcessor processor;
        if (playing)
            startPlaying (processor, 48000.0);

        // Choice index 16, which the check below confirms is "Drum Plate M".
        setPlainValue (processor, "verbAlgo", 16);
        // While playing, one full ramp lets the cut smoothers reach the preset's cutoffs.
        if (playing)
            process (processor, rampSteps (48000.0));

        auto* algorithm =
            dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
        EXPECT_EQ (algorithm->getCurrentChoiceName(), "Drum Plate M");

        SolvanePlateAudioProcessorProbe probe (processor);
        for (const auto& w : written)
            EXPECT_NEAR (plainValue (processor, w.id), w.value, 1.0e-3f) << w.id;
        for (const auto& w : cuts)
        {
            EXPECT_NEAR (plainValue (processor, w.id), w.value, 1.0e-2f) << w.id;
            if (playing)
            {
                // Only checked while playing, after the ramp at the earlier step has run out.
                EXPECT_FLOAT_EQ (probe.cutFrequency (w.id).getCurrentValue(), w.value) << w.id;
            }
        }

        // What the engine takes at the next block.
        const auto s = processor.currentSettings().plate;
        // These come from the preset's own engine record rather than from any parameter.
        EXPECT_FLOAT_EQ (s.inDamp, 0.8f);
        EXPECT_FLOAT_EQ (s.outDamp, 0.75f);
        EXPECT_FLOAT_EQ (s.spinDiff, 0.3f);
        EXPECT_FLOAT_EQ (s.spinLim, 3.0f);
        EXPECT_FLOAT_EQ (s.wander, 0.05f);
    }
}
