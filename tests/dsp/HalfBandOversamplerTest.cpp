/*
 * Checks HalfBandOversampler against JUCE's one-stage polyphase IIR oversampler, bit for bit and
 * in both directions. HalfBandOversampler::process hands a callback four-lane frames, each holding
 * two channels times two oversampled samples, and writes back down whatever frames the callback
 * returns. The test records the upward frames and returns unrelated noise instead. It gives that
 * same noise to JUCE between processSamplesUp and processSamplesDown, so an upward mismatch cannot
 * hide a downward one. The block sizes are varied to test state carried across calls.
 */
#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Lanes = HalfBandOversampler::Lanes;

// Compares representations rather than values: +0 and -0 count as different here, and a NaN is
// equal to an identical NaN.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Noise that falls silent halfway, so that the filters' memory decays into the range JUCE flushes.
juce::AudioBuffer<float> noiseThenSilence (int numChannels, int numSamples, unsigned seed)
{
    // Seeded so every run gets the same noise; the second half of each channel stays zero from the
    // clear.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples / 2; ++i)
            buffer.setSample (channel, i, level (generator));
    return buffer;
}

// JUCE's oversampler as the warmth used it, and as HalfBandOversampler must match it.
std::unique_ptr<juce::dsp::Oversampling<float>> juceOversampler (int numChannels, int maximumBlockSize)
{
    // A factor of 1 means two-times oversampling. The arguments are channel count, stages, filter
    // type, maximum quality on, and integer latency off.
    auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // JUCE sizes its internal buffers here, which is why the largest block of the case is passed
    // in.
    oversampler->initProcessing ((size_t) maximumBlockSize);
    return oversampler;
}
} // namespace

// Both directions are compared on their own: the frames handed to the shaper must be JUCE's way up,
// and what the shaper returns (other noise, not the frames) must come down as JUCE brings it down.
TEST (HalfBandOversampler, MatchesJuceBitForBitBothWays)
{
    struct Case
    {
        const char* label;
        int numChannels;
        std::vector<int> blockSizes;
    };
    const Case cases[] = {
        { "stereo, host-sized blocks", 2, { 256 } },
        { "stereo, ragged blocks", 2, { 1, 7, 64, 333, 2, 512 } },
        { "mono", 1, { 64, 13 } },
        { "three channels, a lone third", 3, { 128, 5 } },
    };

    for (const auto& c : cases)
    {
        const auto maximumBlockSize = *std::max_element (c.blockSizes.begin(), c.blockSizes.end());
        constexpr int numSamples = 16384;
        auto ours = noiseThenSilence (c.numChannels, numSamples, 1);
        auto theirs = ours;
        // Twice as long as the input because it stands for oversampled output, and it is indexed
        // at 2 * start + index.
        const auto returned = noiseThenSilence (c.numChannels, 2 * numSamples, 2);

        HalfBandOversampler oversampler;
        oversampler.prepare (c.numChannels);
        auto reference = juceOversampler (c.numChannels, maximumBlockSize);

        int mismatchesUp = 0, mismatchesDown = 0;
        // Block sizes cycle through the case's list, and the last block is cut to what remains.
        // For "mono", lengths go 64, 13, 64, ... until 16384 samples are covered.
        for (int start = 0, block = 0; start < numSamples;
             start += c.blockSizes[(size_t) block++ % c.blockSizes.size()])
        {
            const auto length = juce::jmin (c.blockSizes[(size_t) block % c.blockSizes.size()], numSamples - start);

            // Pairs come in channel order, each frame by frame: the n-th call is pair n / length.
            juce::AudioBuffer<float> handedUp (c.numChannels + 1, 2 * length);
            // Counts callback invocations; together with the block length it shows which channel
            // pair a frame belongs to.
            int calls = 0;
            // Refers to ours' memory at offset start without copying, so the oversampler writes
            // its downsampled result straight into ours.
            juce::AudioBuffer<float> slice (ours.getArrayOfWritePointers(), c.numChannels, start, length);
            oversampler.process (slice, c.numChannels,
                                 [&] (Lanes frame, int i)
                                 {
                                     // The pair index times two gives the first channel. With
                                     // three channels, pair 1 covers channel 2 and a non-existent
                                     // channel 3, which is why handedUp has one spare channel.
                                     const auto first = 2 * (calls++ / length);
                                     EXPECT_EQ (i, (calls - 1) % length);
                                     Lanes back {};
                                     for (int lane = 0; lane < 4; ++lane)
                                     {
                                         // lane / 2 picks the channel within the pair, and lane %
                                         // 2 picks the even or odd oversampled sample. For
                                         // example, i = 3 and lane 3 gives channel first + 1,
                                         // index 7.
                                         const auto channel = first + lane / 2, index = 2 * i + lane % 2;
                                         handedUp.setSample (channel, index, frame[lane]);
                                         // Lanes of the non-existent channel are returned as zero.
                                         if (channel < c.numChannels)
                                             back[lane] = returned.getSample (channel, 2 * start + index);
                                     }
                                     return back;
                                 });
            // One call per pair per frame: three channels in a 5-sample block give 2 * 5 = 10
            // calls.
            EXPECT_EQ (calls, (c.numChannels + 1) / 2 * length) << c.label;

            juce::dsp::AudioBlock<float> theirSlice (theirs.getArrayOfWritePointers(), (size_t) c.numChannels,
                                                     (size_t) start, (size_t) length);
            // Overwriting JUCE's upsampled block with the same returned noise makes
            // processSamplesDown bring down exactly what the shaper returned.
            auto up = reference->processSamplesUp (theirSlice);
            for (int channel = 0; channel < c.numChannels; ++channel)
                for (int index = 0; index < 2 * length; ++index)
                {
                    mismatchesUp +=
                        sameBits (up.getSample (channel, index), handedUp.getSample (channel, index)) ? 0 : 1;
                    up.setSample (channel, index, returned.getSample (channel, 2 * start + index));
                }
            reference->processSamplesDown (theirSlice);
        }

        // The downward comparison runs over the whole output at once, after every block, including
        // the silent half where filter memory decays.
        for (int channel = 0; channel < c.numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                mismatchesDown += sameBits (ours.getSample (channel, i), theirs.getSample (channel, i)) ? 0 : 1;
        EXPECT_EQ (mismatchesUp, 0) << c.label;
        EXPECT_EQ (mismatchesDown, 0) << c.label;

        // Something came through to compare.
        EXPECT_GT (ours.getMagnitude (0, numSamples / 2), 0.1f) << c.label;
    }
}
