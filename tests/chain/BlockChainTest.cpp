/*
 * Checks the processor's block chain from the outside. Each test builds a
 * SolvanePlateAudioProcessor, sets plain parameter values with setPlainValue, calls prepareToPlay,
 * then feeds stereo noise or tones through processBlock in host-sized blocks, either through
 * processFresh or through a loop of its own. The assertions cover a linear dry/wet blend, 20 ms
 * parameter glides, an unprepared PlateChain passing audio through, stability and ring-out at
 * every sample rate and block size, and zero heap allocations while processing, counted by
 * ScopedAllocationCount around each processBlock call. Other tests cover recovery from non-finite
 * or huge input and the reported tail length.
 */
#include "AllocationCounter.h"
#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Runs the same input through a fresh processor with the given parameter values.
juce::AudioBuffer<float> processFresh (std::initializer_list<std::pair<const char*, float>> values,
                                       const juce::AudioBuffer<float>& input, int blockSize = 256)
{
    // A new processor for each call means no tail or glide state carries over between calls. The
    // tests that compare output from the very first sample rely on parameters set before
    // prepareToPlay taking effect at once rather than gliding there.
    SolvanePlateAudioProcessor processor;
    for (const auto& [id, value] : values)
        setPlainValue (processor, id, value);
    processor.prepareToPlay (48000.0, blockSize);

    // Processing runs in place on this copy, so the caller's input stays intact and can be reused
    // for the next setting.
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // Wraps output's two channels from start without copying, so processBlock writes straight
        // into output. The last block is shorter when the length is not a multiple of blockSize.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, output.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return output;
}

// Returns false at the first NaN or infinity on any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}
} // namespace

TEST (BlockChain, MixBlendsDryAndWetLinearly)
{
    const auto input = stereoNoise (4096, 0.5f, 3);
    const auto dry = processFresh ({ { "mix", 0.0f }, { "inputGain", 6.0f }, { "outputGain", -3.0f } }, input);
    const auto half = processFresh ({ { "mix", 50.0f }, { "inputGain", 6.0f }, { "outputGain", -3.0f } }, input);
    const auto wet = processFresh ({ { "mix", 100.0f }, { "inputGain", 6.0f }, { "outputGain", -3.0f } }, input);

    // 6 dB is about 1.995 and -3 dB about 0.708, so the product is about 1.413. The dry output at
    // mix 0 must equal the input scaled by both gains, so IN and OUT apply to the dry path too.
    const float gains = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f);
    double wetEnergy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_NEAR (dry.getSample (channel, i), input.getSample (channel, i) * gains, 1.0e-6f);
            // Half the mix must be the plain average of the dry and wet outputs, which is a linear
            // crossfade rather than an equal-power one.
            ASSERT_NEAR (half.getSample (channel, i), 0.5f * (dry.getSample (channel, i) + wet.getSample (channel, i)),
                         1.0e-6f);
            wetEnergy += (double) wet.getSample (channel, i) * wet.getSample (channel, i);
        }
    }
    // Ensures the wet output is not silent, so that the blend check compares two different
    // signals.
    EXPECT_GT (wetEnergy, 1.0);
}

// IN, MIX and OUT moved between two blocks glide to their new values in 20 ms: over a held level with
// the reverb silent, each sample moves by about an even share of the change, none by the whole of
// it, and the new value holds from there on, at any block size.
TEST (BlockChain, InMixAndOutGlideToANewValueIn20Milliseconds)
{
    struct Case
    {
        const char* id;
        float from, to;
    };
    // Each case moves one parameter from a value where it changes nothing to one that changes the
    // held level clearly.
    const Case cases[] = { { "inputGain", 0.0f, 12.0f }, { "outputGain", 0.0f, -12.0f }, { "mix", 0.0f, 100.0f } };
    constexpr float level = 0.5f;
    // 960 samples is 20 ms at 48 kHz. heard is how many samples are recorded after the change.
    constexpr int glideSamples = 960, heard = 2048;

    for (const int blockSize : { 64, 256, 1024 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.id << ", blocks of " << blockSize);
            SolvanePlateAudioProcessor processor;
            // With both reverb levels at 0 the output is just the held level times the gains. The
            // mix case then overwrites mix with its own starting value.
            for (const auto* silent : { "earlyLvl", "lateLvl", "mix" })
                setPlainValue (processor, silent, 0.0f);
            setPlainValue (processor, c.id, c.from);
            processor.prepareToPlay (48000.0, blockSize);

            juce::AudioBuffer<float> held (2, blockSize);
            juce::MidiBuffer midi;
            std::vector<float> left, right;
            // The block is refilled with the level before each call, because processBlock
            // overwrites it in place.
            const auto play = [&]
            {
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill (held.getWritePointer (channel), level, blockSize);
                processor.processBlock (held, midi);
                left.insert (left.end(), held.getReadPointer (0), held.getReadPointer (0) + blockSize);
                right.insert (right.end(), held.getReadPointer (1), held.getReadPointer (1) + blockSize);
            };
            play();
            // The last sample of the first block is the settled value before the move.
            const auto before = left.back();
            setPlainValue (processor, c.id, c.to);
            // The change takes effect at sample blockSize. For blocks of 1024 this plays three
            // more blocks (1024 + 2048 = 3072); for blocks of 64 it plays 32.
            while ((int) left.size() < blockSize + heard)
                play();
            const auto after = left.back();
            // For the mix case the output goes from the dry 0.5 to the silent wet 0, a change of
            // 0.5.
            ASSERT_GT (std::abs (after - before), 0.1f) << "the move must be heard";

            for (const auto* side : { &left, &right })
            {
                float steepest = 0.0f;
                for (size_t i = 1; i < side->size(); ++i)
                    steepest = std::max (steepest, std::abs ((*side)[i] - (*side)[i - 1]));
                // The bound is an even share of the change with 10% slack. For a change of 0.5
                // that is about 5.7e-4, so a jump of the whole change in one sample fails.
                EXPECT_LE (steepest, 1.1f * std::abs (after - before) / (float) glideSamples);
                // Index blockSize + 960 is the first sample once the 20 ms glide has run.
                EXPECT_NEAR ((*side)[(size_t) (blockSize + glideSamples)], after, 1.0e-6f) << "settled in 20 ms";
            }
        }
    }
}

// A chain that was never prepared has nothing to process with; the block passes untouched.
TEST (BlockChain, AnUnpreparedChainLeavesTheBlockAsItIs)
{
    // No prepare call is made on this chain before it processes.
    PlateChain chain;
    auto block = stereoNoise (512, 0.5f, 4);
    const auto original = block;
    chain.process (block, PlateChainSettings {});
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (channel, i), original.getSample (channel, i)) << channel << ", " << i;
}

TEST (BlockChain, OppositeInputAndOutputGainsCancel)
{
    const auto input = stereoNoise (2048, 0.9f, 5);
    // +24 dB and -24 dB multiply to unity, so at mix 0 the output must match the input sample for
    // sample.
    const auto output = processFresh ({ { "mix", 0.0f }, { "inputGain", 24.0f }, { "outputGain", -24.0f } }, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-6f);
}

TEST (BlockChain, RunsAtEveryRateAndBlockSizeAndRingsOut)
{
    // A fixed seed keeps the random block sizes the same on every run.
    std::mt19937 generator (11);
    std::uniform_int_distribution<int> randomSize (1, 3000);

    // Every rate a host may run, from 8 kHz to 768 kHz: at the highest ones the cuts' poles sit
    // closest to 1, where a single-precision design turns unstable.
    for (const double sampleRate :
         { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0,
           384000.0, 400000.0, 441000.0, 480000.0, 550000.0, 600000.0, 705600.0, 768000.0 })
    {
        // A block size of 0 stands for random sizes from 1 to 3000 against a prepared 512, so many
        // blocks are larger than prepared.
        for (const int blockSize : { 1, 17, 64, 256, 4096, 0 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, block " + juce::String (blockSize));
            SolvanePlateAudioProcessor processor;
            setPlainValue (processor, "colorWarmth", 60.0f);
            setPlainValue (processor, "colorAir", 60.0f);
            setPlainValue (processor, "focusStrength", 50.0f);
            processor.prepareToPlay (sampleRate, blockSize == 0 ? 512 : blockSize);

            // 0.2 s of noise, then a second of tail.
            const int length = (int) (sampleRate * 1.2);
            auto audio = stereoNoise (length, 0.8f, 13);
            // This clears from the first sixth to the end. At 48 kHz, length is 57600 and noise
            // fills only the first 9600 samples, which is 0.2 s.
            audio.clear (length / 6, length - length / 6);
            juce::MidiBuffer midi;
            for (int start = 0; start < length;)
            {
                // The last block is cut to what remains of the audio.
                const int size = juce::jmin (blockSize == 0 ? randomSize (generator) : blockSize, length - start);
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, size);
                processor.processBlock (block, midi);
                start += size;
            }

            ASSERT_TRUE (allFinite (audio));
            // A peak above 2 from input of 0.8 would point to runaway gain, even while the output
            // stays finite.
            EXPECT_LE (audio.getMagnitude (0, length), 2.0f);
            // Measured once the focus has let go of the wet signal after the input stopped.
            const auto tailStart = audio.getRMSLevel (0, length / 2, length / 10);
            // Both windows are a tenth of the length, starting at half the length and at its last
            // tenth: 0.6 s and 1.08 s at any rate.
            const auto tailEnd = audio.getRMSLevel (0, length - length / 10, length / 10);
            EXPECT_GT (tailEnd, 1.0e-4f) << "the tail still rings after the input stops";
            EXPECT_LT (tailEnd, tailStart) << "and it decays";
        }
    }
}

// Each block randomizes all parameters first. Only processBlock runs inside the allocation count.
TEST (BlockChain, ProcessingNeverAllocatesWhileEverythingIsAutomated)
{
    SolvanePlateAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::mt19937 generator (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto input = stereoNoise (1024, 0.5f, 19);
    juce::MidiBuffer midi;

    for (int block = 0; block < 300; ++block)
    {
        // Every parameter moves, presets included, and some blocks exceed the prepared size.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (unit (generator));

        // Every third block holds 1024 samples, four times the prepared 256; the others hold 200.
        juce::AudioBuffer<float> audio (input.getArrayOfWritePointers(), 2, 0, block % 3 == 0 ? 1024 : 200);
        // Allocations are counted only from here to the end of the block, so the parameter changes
        // above are excluded.
        const ScopedAllocationCount allocations;
        processor.processBlock (audio, midi);
        ASSERT_EQ (allocations.allocations(), 0u) << "block " << block;
    }
}

// The pre-delay synced to the host's tempo, read every block: a new tempo in every block, blocks
// without one, new notes and blocks of 1 to 4096 samples, past the prepared size, allocate nothing.
TEST (BlockChain, ProcessingNeverAllocatesWhateverTempoTheHostTells)
{
    // A play head that reports only the tempo it holds. An empty bpm stands for a host that gives
    // no tempo.
    class WaveringPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setBpm (bpm);
            return position;
        }

        juce::Optional<double> bpm;
    } playHead;

    SolvanePlateAudioProcessor processor;
    // Sync is turned on before prepareToPlay, so the play head's tempo is read from the first
    // block.
    setPlainValue (processor, "preDelaySync", 1.0f);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    std::mt19937 generator (37);
    std::uniform_real_distribution<double> tempo (20.0, 999.0);
    std::uniform_int_distribution<int> blockSize (1, 4096), note (0, 14);
    auto input = stereoNoise (4096, 0.5f, 41);
    juce::MidiBuffer midi;

    for (int block = 0; block < 400; ++block)
    {
        // Every fifth block (block % 5 == 4) reports no tempo.
        playHead.bpm = block % 5 == 4 ? juce::Optional<double>() : juce::Optional<double> (tempo (generator));
        // Every seventh block picks a new note index from 0 to 14.
        if (block % 7 == 0)
            setPlainValue (processor, "preDelayNote", (float) note (generator));

        // Block sizes reach 4096, eight times the prepared 512.
        juce::AudioBuffer<float> audio (input.getArrayOfWritePointers(), 2, 0, blockSize (generator));
        const ScopedAllocationCount allocations;
        processor.processBlock (audio, midi);
        ASSERT_EQ (allocations.allocations(), 0u) << "block " << block;
    }
    // Each block was processed in place in input, so input now holds the output of the last
    // blocks.
    EXPECT_TRUE (allFinite (input));
}

TEST (BlockChain, TheWetPathRecoversWithinOneBlockFromNonFiniteInput)
{
    SolvanePlateAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;

    auto poisoned = stereoNoise (256, 0.5f, 23);
    // A NaN, an infinity and a huge finite value, each on a different sample.
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
    poisoned.setSample (1, 30, -1.0e30f);
    processor.processBlock (poisoned, midi);

    auto next = stereoNoise (256, 0.5f, 29);
    // The block after the poisoned one must be finite, and its left channel must still carry sound
    // rather than silence.
    processor.processBlock (next, midi);
    EXPECT_TRUE (allFinite (next));
    EXPECT_GT (next.getRMSLevel (0, 0, 256), 1.0e-3f) << "the reverb still responds";
}

// A glitching plug-in upstream or a bad edit can hand over one absurd but finite sample while a
// tail rings. It must neither duck nor swamp the plate: from the next block on, the tail and the
// next burst sound as if it had never come.
TEST (BlockChain, AHugeFiniteSampleLeavesTheFollowingSoundReverberatingNormally)
{
    constexpr double sampleRate = 48000.0;
    // The spike falls at sample 187 * 256 + 100 = 47972, between the bursts. The second burst
    // starts at the next block, 48128. Each burst lasts 4800 samples (0.1 s), and the buffer lasts
    // 3 s.
    constexpr int blockSize = 256, spikeBlock = 187, burstLength = 4800, length = 3 * 48000;
    const auto withBursts = [&] (int channel, float spike)
    {
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        // Bursts start at 0 and at the block after the spike. They are 440 Hz on the left and 550
        // Hz on the right, at amplitude 0.5.
        for (const int start : { 0, (spikeBlock + 1) * blockSize })
            for (int i = 0; i < burstLength; ++i)
                for (int side = 0; side < 2; ++side)
                    input.setSample (side, start + i,
                                     0.5f
                                         * (float) std::sin (2.0 * juce::MathConstants<double>::pi
                                                             * (440.0 + 110.0 * side) * i / sampleRate));
        // A spike of 0 leaves the already cleared sample unchanged, which gives the reference
        // without a spike.
        input.setSample (channel, spikeBlock * blockSize + 100, spike);
        return input;
    };

    const auto reference = processFresh ({}, withBursts (0, 0.0f), blockSize);

    const struct
    {
        const char* label;
        int channel;
        float spike;
    } cases[] = {
        { "1e3 on the left", 0, 1.0e3f },    { "-1e6 on the left", 0, -1.0e6f },    { "1e10 on the right", 1, 1.0e10f },
        { "1e20 on the left", 0, 1.0e20f },  { "-1e20 on the right", 1, -1.0e20f }, { "3e38 on the left", 0, 3.0e38f },
        { "3e38 on the right", 1, 3.0e38f },
    };

    // 960 samples is 20 ms at 48 kHz.
    constexpr int window = 960;
    // The -200 dB floor keeps silent windows finite in dB.
    const auto levelDb = [] (const juce::AudioBuffer<float>& buffer, int channel, int start)
    { return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, start, window), -200.0f); };

    for (const auto& c : cases)
    {
        const auto output = processFresh ({}, withBursts (c.channel, c.spike), blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int start = (spikeBlock + 1) * blockSize; start + window <= length; start += window)
            {
                // Near-silent reference windows are skipped, because tiny absolute differences
                // there turn into large dB differences.
                if (levelDb (reference, channel, start) <= -90.0f)
                    continue;
                ASSERT_NEAR (levelDb (output, channel, start), levelDb (reference, channel, start), 1.0f)
                    << c.label << ", channel " << channel << ", " << start / sampleRate << " s";
            }
    }
}

// The dry path too counts a non-finite sample as silence: a NaN times a zero weight is a NaN.
TEST (BlockChain, OutputIsFiniteForNonFiniteInputAtEveryMix)
{
    for (const float mix : { 0.0f, 35.0f, 100.0f })
    {
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, "mix", mix);
        processor.prepareToPlay (48000.0, 256);
        juce::MidiBuffer midi;

        auto poisoned = stereoNoise (256, 0.5f, 31);
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        poisoned.setSample (0, 40, -std::numeric_limits<float>::infinity());
        // The right channel at index 10 is finite; it is captured to check that it passes
        // unchanged.
        const auto clean = poisoned.getSample (1, 10);
        processor.processBlock (poisoned, midi);

        EXPECT_TRUE (allFinite (poisoned)) << "mix " << mix;
        // At mix 0 only the dry path is heard, so sample values can be compared exactly.
        if (mix == 0.0f)
        {
            EXPECT_EQ (poisoned.getSample (0, 10), 0.0f) << "a NaN is silence";
            EXPECT_EQ (poisoned.getSample (1, 10), clean) << "its neighbours pass untouched";
        }
    }
}

TEST (BlockChain, ReportsATailThatCoversTheDecayAndPreDelay)
{
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "decay", 12.0f);
    setPlainValue (processor, "preDelay", 250.0f);
    // 24.25 s is twice the 12 s decay plus the 250 ms pre-delay.
    EXPECT_GE (processor.getTailLengthSeconds(), 24.25);

    setPlainValue (processor, "decay", 0.5f);
    setPlainValue (processor, "preDelay", 0.0f);
    // With a 0.5 s decay and no pre-delay, twice the decay is 1 s, so the reported tail must lie
    // between 1 and 2 s.
    EXPECT_GE (processor.getTailLengthSeconds(), 1.0);
    EXPECT_LT (processor.getTailLengthSeconds(), 2.0);

    // Following the tempo, the pre-delay is the note's: a half note at 120 BPM, the tempo before
    // any host tells one, is a second.
    setPlainValue (processor, "preDelaySync", 1.0f);
    setPlainValue (processor, "preDelayNote", 14.0f);
    // A 1 s decay tail plus 1 s of pre-delay gives the lower bound of 2 s.
    EXPECT_GE (processor.getTailLengthSeconds(), 2.0);
    EXPECT_LT (processor.getTailLengthSeconds(), 3.0);

    setPlainValue (processor, "freeze", 1.0f);
    // A frozen tail never ends, so the reported length is infinite.
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
}
