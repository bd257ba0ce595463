#include "HostBlocks.h"
#include "ParameterAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The gated plate as an engineer hears it: snare hits through a large plate, the reverb cut off a
// fixed time after each.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double firstHitSeconds = 0.1, hitEverySeconds = 0.5, hitSeconds = 0.03;
constexpr int numHits = 4;
constexpr float thresholdDb = -40.0f, holdMs = 200.0f, releaseMs = 60.0f;

int samplesIn (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

int hitStart (int hit)
{
    return samplesIn (firstHitSeconds + hit * hitEverySeconds);
}

// A snare-like hit: noise from -6 dBFS falling 30 dB over 30 ms, then cut, the same on both sides as
// from a snare's track.
juce::AudioBuffer<float> snareHits (int hits, double seconds)
{
    juce::AudioBuffer<float> audio (2, samplesIn (seconds));
    audio.clear();
    std::mt19937 generator (17);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int length = samplesIn (hitSeconds);
    for (int hit = 0; hit < hits; ++hit)
        for (int i = 0; i < length; ++i)
        {
            const auto x = 0.5f * std::pow (10.0f, -1.5f * (float) i / (float) length) * noise (generator);
            audio.setSample (0, hitStart (hit) + i, x);
            audio.setSample (1, hitStart (hit) + i, x);
        }
    return audio;
}

// The hit's last sample loud enough to hold the gate open: the hold counts from there.
int lastAboveThreshold (const juce::AudioBuffer<float>& audio, int hit)
{
    const float threshold = juce::Decibels::decibelsToGain (thresholdDb);
    int last = hitStart (hit);
    for (int i = hitStart (hit); i < hitStart (hit) + samplesIn (hitSeconds); ++i)
        if (std::abs (audio.getSample (0, i)) >= threshold)
            last = i;
    return last;
}

using BeforeBlock = std::function<void (SolvanePlateAudioProcessor&, int start)>;

// "Classic Plate L", all wet, with the gate's times as above, in host blocks of `blockSize`.
juce::AudioBuffer<float> render (
    bool gateOn, juce::AudioBuffer<float> audio, int blockSize, const BeforeBlock& beforeBlock = [] (auto&, int) {})
{
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "verbAlgo", 2.0f);
    setPlainValue (processor, "mix", 100.0f);
    setPlainValue (processor, "gateThreshold", thresholdDb);
    setPlainValue (processor, "gateHold", holdMs);
    setPlainValue (processor, "gateRelease", releaseMs);
    setPlainValue (processor, "gateOn", gateOn ? 1.0f : 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    return playInBlocks (processor, std::move (audio), blockSize, [&] (int start) { beforeBlock (processor, start); });
}

// What lies above 14 kHz, through a fourth-order Butterworth high-pass.
juce::AudioBuffer<float> highBand (const juce::AudioBuffer<float>& audio)
{
    auto high = audio;
    for (int channel = 0; channel < high.getNumChannels(); ++channel)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        juce::dsp::IIR::Filter<float> first (Coefficients::makeHighPass (sampleRate, 14000.0, 0.5412f)),
            second (Coefficients::makeHighPass (sampleRate, 14000.0, 1.3066f));
        auto* samples = high.getWritePointer (channel);
        for (int i = 0; i < high.getNumSamples(); ++i)
            samples[i] = second.processSample (first.processSample (samples[i]));
    }
    return high;
}

// Where the gate moves, the gated reverb takes no step larger than twice the largest of the ungated
// reverb over the same stretch, whose tail rings on there at full strength. The largest step alone
// would let a hard cut of this low-pitched tail through, so its top band is held to the same bound:
// the preset cuts the wet signal at 15 kHz and damps its tail above 3 kHz, while a step spreads its
// sound evenly up to half the rate.
void expectNoClick (const juce::AudioBuffer<float>& gated, const juce::AudioBuffer<float>& ungated, int from, int to,
                    const std::string& where)
{
    const auto gatedHigh = highBand (gated), ungatedHigh = highBand (ungated);
    for (const int channel : { 0, 1 })
    {
        EXPECT_LE (largestStep (gated, channel, from, to), 2.0f * largestStep (ungated, channel, from, to))
            << where << ", channel " << channel;
        EXPECT_LE (gatedHigh.getMagnitude (channel, from, to - from),
                   2.0f * ungatedHigh.getMagnitude (channel, from, to - from))
            << where << ", channel " << channel << ": above 14 kHz";
    }
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from,
                         int to)
{
    float largest = 0.0f;
    for (int i = from; i < to; ++i)
        largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}
} // namespace

// After each hit the reverb sounds as it would ungated until the hold has passed since the hit's last
// sample above the threshold; within the release after that it has fallen at least 60 dB below its
// level after the hit, and it stays down until the next hit. Neither opening on a hit nor closing
// clicks. Both sides, at the block sizes hosts use.
TEST (GatedPlate, SnareHitsThroughALargePlateCloseCleanlyAfterHoldAndRelease)
{
    const auto hits = snareHits (numHits, firstHitSeconds + numHits * hitEverySeconds);
    for (const int blockSize : { 64, 256, 1024 })
    {
        const auto gated = render (true, hits, blockSize);
        const auto ungated = render (false, hits, blockSize);
        for (int hit = 0; hit < numHits; ++hit)
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + ", hit " + std::to_string (hit));
            const int start = hitStart (hit), next = hitStart (hit + 1);
            const int holdEnds = lastAboveThreshold (hits, hit) + samplesIn (0.001 * holdMs);
            const int closedBy = holdEnds + samplesIn (0.001 * releaseMs);

            for (const int channel : { 0, 1 })
            {
                // From where the 1 ms opening is over.
                EXPECT_EQ (largestDifference (gated, ungated, channel, start + samplesIn (0.0015), holdEnds), 0.0f)
                    << "channel " << channel << ": the held reverb is untouched";

                const auto afterTheHit = gated.getMagnitude (channel, start, holdEnds - start);
                ASSERT_GT (afterTheHit, 0.01f);
                EXPECT_LE (gated.getMagnitude (channel, closedBy, next - closedBy), 1.0e-3f * afterTheHit)
                    << "channel " << channel << ": closed 60 dB down";
                EXPECT_GT (ungated.getMagnitude (channel, closedBy, next - closedBy), 0.1f * afterTheHit)
                    << "channel " << channel << ": ungated, the tail rings on";
            }
            expectNoClick (gated, ungated, start - samplesIn (0.002), start + samplesIn (0.005), "opening");
            expectNoClick (gated, ungated, holdEnds - samplesIn (0.002), closedBy + samplesIn (0.002), "closing");
        }
    }
}

// Switched on during a tail with no hit to hold it, the gate starts open, holds and closes over its
// release; switched off while closed, the tail comes back within a few milliseconds, from then on
// exactly as if the gate had never been on. Neither switch clicks.
TEST (GatedPlate, SwitchingTheGateDuringATailDoesNotClick)
{
    const auto hit = snareHits (1, 1.0);
    for (const int blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        const int onAt = samplesIn (0.3) / blockSize * blockSize, offAt = samplesIn (0.8) / blockSize * blockSize;
        const auto switched = render (false, hit, blockSize,
                                      [=] (SolvanePlateAudioProcessor& processor, int start)
                                      {
                                          if (start == onAt || start == offAt)
                                              setPlainValue (processor, "gateOn", start == onAt ? 1.0f : 0.0f);
                                      });
        const auto ungated = render (false, hit, blockSize);

        const int holdEnds = onAt + samplesIn (0.001 * holdMs), closedBy = holdEnds + samplesIn (0.001 * releaseMs);
        const int reopenedBy = offAt + samplesIn (0.006);
        for (const int channel : { 0, 1 })
        {
            EXPECT_EQ (largestDifference (switched, ungated, channel, 0, holdEnds - 1), 0.0f)
                << "channel " << channel << ": switched on, it holds open";
            EXPECT_LE (switched.getMagnitude (channel, closedBy, offAt - closedBy),
                       1.0e-3f * ungated.getMagnitude (channel, closedBy, offAt - closedBy))
                << "channel " << channel << ": then closes";
            EXPECT_EQ (largestDifference (switched, ungated, channel, reopenedBy, switched.getNumSamples()), 0.0f)
                << "channel " << channel << ": switched off, it is gone";
        }
        expectNoClick (switched, ungated, onAt - samplesIn (0.002), onAt + samplesIn (0.005), "switching on");
        expectNoClick (switched, ungated, holdEnds - samplesIn (0.002), closedBy + samplesIn (0.002), "closing");
        expectNoClick (switched, ungated, offAt - samplesIn (0.002), reopenedBy, "switching off");
    }
}
