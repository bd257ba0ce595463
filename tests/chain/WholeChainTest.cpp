#include "HostBlocks.h"
#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"
#include "StageSpec.h"
#include "StereoNoise.h"
#include "TemporaryPresetFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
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

// The processor's output, sample for sample, is that of the stage objects themselves run one after
// the other: input gain; the send padded by -12 dB through the input cuts into the engine; the wet
// padded by -9 dB through the output cuts, the focus keyed by the dry signal, the air shelf, then
// the warmth; a linear mix and the output gain.
TEST (WholeChain, OutputIsItsStagesRunInOrder)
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
        inLoCut.process (send);
        inHiCut.process (send);

        engine.settings = probe.engineSettings();
        engine.applySettings();
        {
            const juce::ScopedNoDenormals noDenormals;
            engine.process (wet, send);
        }
        wet.applyGain (juce::Decibels::decibelsToGain (-9.0f));
        eqLoCut.process (wet);
        eqHiCut.process (wet);
        focus.setParameters (plainValue (processor, "focusStrength"), plainValue (processor, "focusRecovery"));
        focus.process (wet, dry);
        air.setAmount (plainValue (processor, "colorAir"));
        warmth.setAmount (plainValue (processor, "colorWarmth"));
        air.process (wet);
        warmth.process (wet);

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

// The reverb treats both sides alike. Until the first reflection, everything an impulse passes is
// built the same on both sides, so an impulse on the right sounds exactly as one on the left with the
// channels swapped. From there on, the early-reflection pattern and the plate's output taps differ
// between the sides by design, to decorrelate them, so the swapped responses agree in level instead:
// window by window over the whole response, on the impulse's own side and on the other.
TEST (WholeChain, EitherInputSideReverberatesAlike)
{
    const int length = impulseAt + (int) (1.5 * sampleRate);
    const auto at = [] (double secondsAfterImpulse) { return impulseAt + (int) (secondsAfterImpulse * sampleRate); };
    const std::pair<int, int> windows[] = { { 0, at (0.08) }, { at (0.08), at (0.3) }, { at (0.3), length } };

    struct Case
    {
        const char* what;
        Settings settings;
        int mirroredUntil;                     // the first sample where the two sides' patterns may part
        std::optional<double> ownSideLouderBy; // in the first window
    };
    const Settings wetOnly = { { "mix", 100.0f }, { "preDelay", 0.0f } };
    const auto with = [&wetOnly] (Settings more)
    {
        more.insert (more.begin(), wetOnly.begin(), wetOnly.end());
        return more;
    };
    const Case cases[] = {
        { "early reflections alone", with ({ { "lateLvl", 0.0f } }), at (0.0015), 4.0 },
        { "late sound alone", with ({ { "earlyLvl", 0.0f } }), at (0.0015), {} },
        { "early reflections and late sound", wetOnly, at (0.0015), {} },
        { "both at width 40 %", with ({ { "width", 40.0f } }), at (0.0015), {} },
        { "both on the largest plate", with ({ { "roomSize", 100.0f } }), at (0.004), {} },
        { "no early reflections on the largest plate",
          with ({ { "roomSize", 100.0f }, { "earlyLvl", 0.0f }, { "earlySend", 0.0f } }),
          at (0.008),
          {} },
        // The plate hears both sides as one, so with its sound made mono nothing tells them apart.
        { "no early reflections, late sound mono",
          with ({ { "width", 0.0f }, { "earlyLvl", 0.0f }, { "earlySend", 0.0f } }),
          length,
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fromLeft = processFresh (c.settings, impulseOn (0, length));
        const auto fromRight = processFresh (c.settings, impulseOn (1, length));

        const auto peak = fromLeft.getMagnitude (0, length);
        ASSERT_GT (peak, 0.0f);
        float largestMirrorError = 0.0f;
        for (int i = 0; i < c.mirroredUntil; ++i)
            for (int channel = 0; channel < 2; ++channel)
                largestMirrorError = juce::jmax (largestMirrorError, std::abs (fromLeft.getSample (channel, i)
                                                                               - fromRight.getSample (1 - channel, i)));
        EXPECT_LE (largestMirrorError, 1.0e-6f * peak);

        for (const auto& [from, to] : windows)
        {
            SCOPED_TRACE ("from " + std::to_string ((from - impulseAt) * 1000 / (int) sampleRate) + " ms");
            for (const int channel : { 0, 1 })
            {
                const auto left = energy (fromLeft, channel, from, to),
                           right = energy (fromRight, 1 - channel, from, to);
                ASSERT_GT (left, 0.0);
                EXPECT_NEAR (decibels (left / right), 0.0, 0.5) << (channel == 0 ? "own side" : "other side");
            }
        }

        if (c.ownSideLouderBy)
        {
            const auto& [from, to] = windows[0];
            EXPECT_GT (energy (fromLeft, 0, from, to), *c.ownSideLouderBy * energy (fromLeft, 1, from, to))
                << "the left input reflects mostly left";
            EXPECT_GT (energy (fromRight, 1, from, to), *c.ownSideLouderBy * energy (fromRight, 0, from, to))
                << "the right input reflects mostly right";
        }
    }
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

// Changing the whole sound during playback, by a factory preset, a user preset or the other side
// of the comparison, silences the old tail without a click: the wet signal fades out over a few
// milliseconds before the tail is cleared and back in after it.
TEST (WholeChain, ReplacingTheWholeSoundDuringPlaybackDoesNotClick)
{
    const TemporaryPresetFolder folder;
    struct Case
    {
        const char* label;
        std::function<void (SolvanePlateAudioProcessor&)> prepareChange, change;
    };
    const Case cases[] = {
        { "factory preset", [] (auto&) {}, [] (auto& p) { setPlainValue (p, "verbAlgo", 5.0f); } },
        { "user preset",
          [] (auto& p)
          {
              setPlainValue (p, "verbAlgo", 5.0f);
              ASSERT_TRUE (p.saveUserPreset ("Bright").wasOk());
              setPlainValue (p, "verbAlgo", 0.0f);
          },
          [] (auto& p) { ASSERT_TRUE (p.loadUserPreset ("Bright").wasOk()); } },
        { "other side",
          [] (auto& p)
          {
              p.switchCompareSide();
              setPlainValue (p, "verbAlgo", 5.0f);
              p.switchCompareSide();
          },
          [] (auto& p) { p.switchCompareSide(); } },
    };

    for (const auto& c : cases)
        for (const int hostBlockSize : { 64, 256, 1024 })
        {
            SCOPED_TRACE (c.label);
            SolvanePlateAudioProcessor processor;
            setPlainValue (processor, "mix", 100.0f);
            c.prepareChange (processor);
            ASSERT_EQ (plainValue (processor, "verbAlgo"), 0.0f);
            processor.prepareToPlay (sampleRate, hostBlockSize);

            // A low tone keeps the wet signal smooth, so a step in it stands out.
            const int length = (int) (3.0 * sampleRate),
                      changeAt = (int) (2.0 * sampleRate) / hostBlockSize * hostBlockSize;
            const auto audio = playInBlocks (processor, heldTone (sampleRate, length, 150.0), hostBlockSize,
                                             [&] (int start)
                                             {
                                                 if (start == changeAt)
                                                     c.change (processor);
                                             });
            EXPECT_EQ (plainValue (processor, "verbAlgo"), 5.0f) << "the change took place";

            // The left channel: the cut filters glide on the left and then take the settled design
            // on the right, which steps the right channel whenever a cut moves, preset or not.
            const auto before = largestStep (audio, 0, changeAt - (int) (0.3 * sampleRate), changeAt);
            // Up to where the new preset's reflections of the tone start to build its new tail.
            const auto around = largestStep (audio, 0, changeAt, changeAt + (int) (0.03 * sampleRate));
            EXPECT_GT (before, 0.0f);
            EXPECT_LT (around, 2.0f * before) << "blocks of " << hostBlockSize;
        }
}
