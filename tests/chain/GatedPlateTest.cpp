#include "HostBlocks.h"
#include "ParameterAccess.h"
#include "SnareHits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The gated plate as an engineer hears it: snare hits through a large plate, the reverb cut off a
// fixed time after each.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numHits = 4;
constexpr float thresholdDb = -40.0f, holdMs = 200.0f, releaseMs = 60.0f;
const SnareHits snare (sampleRate);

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
    const auto hits = snare.play (numHits, SnareHits::firstHitSeconds + numHits * SnareHits::hitEverySeconds);
    for (const int blockSize : { 64, 256, 1024 })
    {
        const auto gated = render (true, hits, blockSize);
        const auto ungated = render (false, hits, blockSize);
        for (int hit = 0; hit < numHits; ++hit)
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + ", hit " + std::to_string (hit));
            const int start = snare.start (hit), next = snare.start (hit + 1);
            const int holdEnds = snare.lastAbove (hits, hit, thresholdDb) + snare.samplesIn (0.001 * holdMs);
            const int closedBy = holdEnds + snare.samplesIn (0.001 * releaseMs);

            for (const int channel : { 0, 1 })
            {
                // From where the 1 ms opening is over.
                EXPECT_EQ (largestDifference (gated, ungated, channel, start + snare.samplesIn (0.0015), holdEnds),
                           0.0f)
                    << "channel " << channel << ": the held reverb is untouched";

                const auto afterTheHit = gated.getMagnitude (channel, start, holdEnds - start);
                ASSERT_GT (afterTheHit, 0.01f);
                EXPECT_LE (gated.getMagnitude (channel, closedBy, next - closedBy), 1.0e-3f * afterTheHit)
                    << "channel " << channel << ": closed 60 dB down";
                EXPECT_GT (ungated.getMagnitude (channel, closedBy, next - closedBy), 0.1f * afterTheHit)
                    << "channel " << channel << ": ungated, the tail rings on";
            }
            expectNoClick (gated, ungated, start - snare.samplesIn (0.002), start + snare.samplesIn (0.005), "opening");
            expectNoClick (gated, ungated, holdEnds - snare.samplesIn (0.002), closedBy + snare.samplesIn (0.002),
                           "closing");
        }
    }
}

// Switched on during a tail with no hit to hold it, the gate starts open, holds and closes over its
// release; switched off while closed, the tail comes back within a few milliseconds, from then on
// exactly as if the gate had never been on. Neither switch clicks.
TEST (GatedPlate, SwitchingTheGateDuringATailDoesNotClick)
{
    const auto hit = snare.play (1, 1.0);
    for (const int blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        const int onAt = snare.samplesIn (0.3) / blockSize * blockSize,
                  offAt = snare.samplesIn (0.8) / blockSize * blockSize;
        const auto switched = render (false, hit, blockSize,
                                      [=] (SolvanePlateAudioProcessor& processor, int start)
                                      {
                                          if (start == onAt || start == offAt)
                                              setPlainValue (processor, "gateOn", start == onAt ? 1.0f : 0.0f);
                                      });
        const auto ungated = render (false, hit, blockSize);

        const int holdEnds = onAt + snare.samplesIn (0.001 * holdMs),
                  closedBy = holdEnds + snare.samplesIn (0.001 * releaseMs);
        const int reopenedBy = offAt + snare.samplesIn (0.006);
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
        expectNoClick (switched, ungated, onAt - snare.samplesIn (0.002), onAt + snare.samplesIn (0.005),
                       "switching on");
        expectNoClick (switched, ungated, holdEnds - snare.samplesIn (0.002), closedBy + snare.samplesIn (0.002),
                       "closing");
        expectNoClick (switched, ungated, offAt - snare.samplesIn (0.002), reopenedBy, "switching off");
    }
}
