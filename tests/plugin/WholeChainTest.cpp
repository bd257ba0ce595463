#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"
#include "StageSpec.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// Faults of the whole chain that no single stage's test sees: a wrong gain between stages, two
// stages in the wrong order, one side wired to the other, a slice of a long block left out.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using Settings = std::vector<std::pair<const char*, float>>;

// Settings under which every stage of the chain changes the sound.
const Settings everyStageAudible = {
    { "inputGain", 6.0f },    { "inLoCut", 200.0f },      { "inHiCut", 6000.0f },      { "eqLoCut", 300.0f },
    { "eqHiCut", 5000.0f },   { "focusStrength", 60.0f }, { "focusRecovery", 100.0f }, { "colorAir", 70.0f },
    { "colorWarmth", 80.0f }, { "mix", 60.0f },           { "outputGain", -3.0f },
};

// Loud and quiet stretches, so that the focus both ducks and lets go.
juce::AudioBuffer<float> burstyNoise (int numSamples)
{
    auto audio = stereoNoise (numSamples, 0.7f, 41);
    for (int start = numSamples / 4; start < numSamples; start += numSamples / 2)
        audio.applyGain (start, juce::jmin (numSamples / 4, numSamples - start), 0.02f);
    return audio;
}

void processInBlocks (SolvanePlateAudioProcessor& processor, juce::AudioBuffer<float>& audio, int size)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += size)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        juce::jmin (size, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
}

juce::AudioBuffer<float> processFresh (const Settings& settings, juce::AudioBuffer<float> audio, int size = blockSize)
{
    SolvanePlateAudioProcessor processor;
    for (const auto& [id, value] : settings)
        setPlainValue (processor, id, value);
    processor.prepareToPlay (sampleRate, blockSize);
    processInBlocks (processor, audio, size);
    return audio;
}

double energy (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
    return sum;
}

double decibels (double ratio)
{
    return 10.0 * std::log10 (ratio);
}

// An impulse once the cut filters have glided from where preparing leaves them to their targets.
constexpr int impulseAt = 4800;

juce::AudioBuffer<float> impulseOn (int channel, int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();
    audio.setSample (channel, impulseAt, 0.5f);
    return audio;
}
} // namespace

// The chain as documented, assembled from the stage objects themselves: input gain; the send
// padded by -12 dB through the input cuts into the engine; the wet padded by -9 dB through the
// output cuts, the focus keyed by the dry signal, the air shelf, then the warmth; a linear mix and
// the output gain.
TEST (WholeChain, OutputIsTheDocumentedChainOfItsStages)
{
    SolvanePlateAudioProcessor processor;
    for (const auto& [id, value] : everyStageAudible)
        setPlainValue (processor, id, value);
    processor.prepareToPlay (sampleRate, blockSize);
    SolvanePlateAudioProcessorProbe probe (processor);

    SolvanePlateDSP engine;
    CutEQ<float, true> inLoCut, eqLoCut;
    CutEQ<float, false> inHiCut, eqHiCut;
    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;
    engine.prepare (stageSpec (sampleRate, 2));
    for (auto* cut : { &inLoCut, &eqLoCut })
        cut->prepare (stageSpec (sampleRate, 2));
    for (auto* cut : { &inHiCut, &eqHiCut })
        cut->prepare (stageSpec (sampleRate, 2));
    inLoCut.setCutoff (plainValue (processor, "inLoCut"));
    inHiCut.setCutoff (plainValue (processor, "inHiCut"));
    eqLoCut.setCutoff (plainValue (processor, "eqLoCut"));
    eqHiCut.setCutoff (plainValue (processor, "eqHiCut"));
    focus.prepare (stageSpec (sampleRate, 2));
    air.prepare (stageSpec (sampleRate, 2));
    warmth.prepare (stageSpec (sampleRate, 2, blockSize));

    const auto gain = [&processor] (const char* id)
    { return juce::Decibels::decibelsToGain (plainValue (processor, id)); };
    const float mix = plainValue (processor, "mix") * 0.01f;

    const auto input = burstyNoise (24 * blockSize);
    auto actual = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), 2, start, blockSize);
        processor.processBlock (block, midi);

        juce::AudioBuffer<float> dry (2, blockSize), send (2, blockSize), wet (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            dry.copyFrom (channel, 0, input, channel, start, blockSize);
        dry.applyGain (gain ("inputGain"));
        send.makeCopyOf (dry);
        send.applyGain (juce::Decibels::decibelsToGain (-12.0f));
        inLoCut.processBlock (send);
        inHiCut.processBlock (send);

        engine.settings = probe.engineSettings();
        engine.applySettings();
        {
            const juce::ScopedNoDenormals noDenormals;
            engine.render (send, wet, blockSize);
        }
        wet.applyGain (juce::Decibels::decibelsToGain (-9.0f));
        eqLoCut.processBlock (wet);
        eqHiCut.processBlock (wet);
        focus.setParameters (plainValue (processor, "focusStrength"), plainValue (processor, "focusRecovery"));
        focus.process (wet, dry);
        air.setAmount (plainValue (processor, "colorAir"));
        warmth.setAmount (plainValue (processor, "colorWarmth"));
        air.processBlock (wet);
        warmth.processBlock (wet);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto expected = (dry.getSample (channel, i) * (1.0f - mix) + wet.getSample (channel, i) * mix)
                                      * gain ("outputGain");
                ASSERT_NEAR (actual.getSample (channel, start + i), expected, 1.0e-6f)
                    << "channel " << channel << ", sample " << start + i;
            }
    }
}

// The reverb treats both sides alike: an impulse on either input gives early reflections mostly
// on its own side and as loud as the other side's, and a late tail as loud as the other side's.
TEST (WholeChain, EitherInputSideReverberatesAlike)
{
    const int length = impulseAt + (int) (1.5 * sampleRate);
    const int earlyEnd = impulseAt + (int) (0.08 * sampleRate), lateStart = impulseAt + (int) (0.15 * sampleRate);
    const Settings earlyOnly = { { "mix", 100.0f }, { "lateLvl", 0.0f }, { "preDelay", 0.0f } };
    const Settings lateOnly = { { "mix", 100.0f }, { "earlyLvl", 0.0f } };

    const auto earlyFromLeft = processFresh (earlyOnly, impulseOn (0, length));
    const auto earlyFromRight = processFresh (earlyOnly, impulseOn (1, length));
    const auto sameSide = energy (earlyFromLeft, 0, 0, earlyEnd) / energy (earlyFromRight, 1, 0, earlyEnd);
    const auto otherSide = energy (earlyFromLeft, 1, 0, earlyEnd) / energy (earlyFromRight, 0, 0, earlyEnd);
    EXPECT_NEAR (decibels (sameSide), 0.0, 0.5);
    EXPECT_NEAR (decibels (otherSide), 0.0, 0.5);
    EXPECT_GT (energy (earlyFromLeft, 0, 0, earlyEnd), 4.0 * energy (earlyFromLeft, 1, 0, earlyEnd))
        << "the left input reflects mostly left";
    EXPECT_GT (energy (earlyFromRight, 1, 0, earlyEnd), 4.0 * energy (earlyFromRight, 0, 0, earlyEnd))
        << "the right input reflects mostly right";

    const auto lateFromLeft = processFresh (lateOnly, impulseOn (0, length));
    const auto lateFromRight = processFresh (lateOnly, impulseOn (1, length));
    const auto lateEnergy = [&] (const juce::AudioBuffer<float>& audio)
    { return energy (audio, 0, lateStart, length) + energy (audio, 1, lateStart, length); };
    EXPECT_GT (lateEnergy (lateFromLeft), 0.0);
    EXPECT_NEAR (decibels (lateEnergy (lateFromLeft) / lateEnergy (lateFromRight)), 0.0, 0.5);
}

// A host may hand over a block longer than it announced; it sounds exactly as the same audio in
// blocks of the announced size.
TEST (WholeChain, ABlockLongerThanAnnouncedSoundsLikeAnnouncedBlocks)
{
    for (const int size : { blockSize + 1, 2 * blockSize - 1, 3 * blockSize + 1, 1000, 20 * blockSize + 37 })
    {
        const auto input = burstyNoise (size);
        const auto inAnnouncedBlocks = processFresh (everyStageAudible, input, blockSize);
        const auto inOneBlock = processFresh (everyStageAudible, input, size);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (inOneBlock.getSample (channel, i), inAnnouncedBlocks.getSample (channel, i))
                    << "one block of " << size << ", channel " << channel << ", sample " << i;
    }
}

// Choosing a preset during playback silences the old tail without a click: the wet signal fades
// out over a few milliseconds before the tail is cleared and back in after it.
TEST (WholeChain, APresetChangeDuringPlaybackDoesNotClick)
{
    for (const int blockSize : { 64, 256, 1024 })
    {
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, "mix", 100.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        // A low tone keeps the wet signal smooth, so a step in it stands out.
        const int length = (int) (3.0 * sampleRate), changeAt = (int) (2.0 * sampleRate) / blockSize * blockSize;
        juce::AudioBuffer<float> audio (2, length);
        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
                audio.setSample (
                    channel, i,
                    0.5f * std::sin (juce::MathConstants<float>::twoPi * 150.0f * (float) i / (float) sampleRate));

        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            if (start == changeAt)
                setPlainValue (processor, "verbAlgo", 5.0f);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (blockSize, length - start));
            processor.processBlock (block, midi);
        }

        // The left channel: the cut filters glide on the left and then take the settled design on
        // the right, which steps the right channel whenever a cut moves, preset or not.
        const auto largestStep = [&audio] (int from, int to)
        {
            float largest = 0.0f;
            for (int i = from + 1; i < to; ++i)
                largest = juce::jmax (largest, std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));
            return largest;
        };
        const auto before = largestStep (changeAt - (int) (0.3 * sampleRate), changeAt);
        // Up to where the new preset's reflections of the tone start to build its new tail.
        const auto around = largestStep (changeAt, changeAt + (int) (0.03 * sampleRate));
        EXPECT_GT (before, 0.0f);
        EXPECT_LT (around, 2.0f * before) << "blocks of " << blockSize;
    }
}
