#include "dsp/WetGate.h"
#include "StageSpec.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// Most tests run the gate over a wet signal of ones, so that what comes out is the gain it applies.
namespace
{
constexpr float thresholdDb = -40.0f;

int samplesIn (double seconds, double sampleRate)
{
    return (int) std::lround (seconds * sampleRate);
}

// A key built from stretches of a 200 Hz tone, each at its own peak level, on both sides or one.
struct Stretch
{
    double seconds;
    float peak;
    int onlyChannel = -1;
};

juce::AudioBuffer<float> keyOf (double sampleRate, std::initializer_list<Stretch> stretches)
{
    int length = 0;
    for (const auto& stretch : stretches)
        length += samplesIn (stretch.seconds, sampleRate);
    juce::AudioBuffer<float> key (2, length);
    key.clear();
    int start = 0;
    for (const auto& stretch : stretches)
    {
        const auto count = samplesIn (stretch.seconds, sampleRate);
        for (int channel = 0; channel < 2; ++channel)
            if (stretch.onlyChannel < 0 || stretch.onlyChannel == channel)
                for (int i = start; i < start + count; ++i)
                    key.setSample (
                        channel, i,
                        stretch.peak * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / sampleRate));
        start += count;
    }
    return key;
}

juce::AudioBuffer<float> ones (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, numSamples);
    return buffer;
}

// Runs the wet signal through the gate in blocks, keyed by `key`.
void run (WetGate& gate, juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key, int blockSize = 512)
{
    for (int start = 0; start < wet.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, wet.getNumSamples() - start);
        juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, start, length);
        const juce::AudioBuffer<float> keyBlock (const_cast<float* const*> (key.getArrayOfReadPointers()), 2, start,
                                                 length);
        gate.process (wetBlock, keyBlock);
    }
}

// The gain at each sample for this key; the two sides always take the same gain.
std::vector<float> gainsFor (WetGate& gate, const juce::AudioBuffer<float>& key, int blockSize = 512)
{
    auto wet = ones (key.getNumSamples());
    run (gate, wet, key, blockSize);
    EXPECT_TRUE (
        std::equal (wet.getReadPointer (0), wet.getReadPointer (0) + wet.getNumSamples(), wet.getReadPointer (1)))
        << "both sides take the same gain";
    return { wet.getReadPointer (0), wet.getReadPointer (0) + wet.getNumSamples() };
}

juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    return buffer;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                return false;
    return true;
}
} // namespace

// The hold is counted from the key's last sample above the threshold, and the wet signal passes
// untouched until it ends; the release then takes the wet signal 60 dB down within its time, and
// no sooner than three quarters of it, and it stays closed. Times counted at one fixed rate, or in
// blocks rather than samples, miss at the other rates.
TEST (WetGate, HoldsForItsHoldThenClosesOverItsReleaseAtEveryRate)
{
    struct Times
    {
        float holdMs, releaseMs;
    };
    const Times settings[] = { { 10.0f, 5.0f }, { 250.0f, 60.0f }, { 1000.0f, 500.0f } };
    const float threshold = juce::Decibels::decibelsToGain (thresholdDb);

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& [holdMs, releaseMs] : settings)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, hold " + std::to_string (holdMs) + " ms, release "
                          + std::to_string (releaseMs) + " ms");
            WetGate gate;
            gate.prepare (stageSpec (rate, 2, 512));
            gate.setParameters (true, thresholdDb, holdMs, releaseMs);
            const auto key = keyOf (rate, { { 0.05, 0.5f }, { 0.001 * (holdMs + releaseMs) + 0.1, 0.0f } });
            const auto gains = gainsFor (gate, key, 100);

            int lastAboveThreshold = 0;
            for (int i = 0; i < key.getNumSamples(); ++i)
                if (std::abs (key.getSample (0, i)) >= threshold)
                    lastAboveThreshold = i;
            const auto firstCut = std::find_if (gains.begin(), gains.end(), [] (float g) { return g < 1.0f; });
            ASSERT_NE (firstCut, gains.end()) << "never closes";
            const auto closed = std::find_if (firstCut, gains.end(), [] (float g) { return g <= 1.0e-3f; });
            ASSERT_NE (closed, gains.end()) << "never falls 60 dB";

            const auto holdSeconds = (double) (firstCut - gains.begin() - lastAboveThreshold) / rate;
            EXPECT_NEAR (holdSeconds, 0.001 * holdMs, 0.01 * 0.001 * holdMs + 1.0 / rate);
            const auto releaseSeconds = (double) (closed - firstCut + 1) / rate;
            EXPECT_LE (releaseSeconds, 0.001 * releaseMs + 1.0 / rate);
            EXPECT_GE (releaseSeconds, 0.75 * 0.001 * releaseMs);
            EXPECT_LE (*std::max_element (closed, gains.end()), 1.0e-3f) << "opens again by itself";
        }
}

// The key opens the gate by rising to the threshold, and keeps it open a little below it, so that a
// hit fading through the threshold lets go once. Both sides of the key count, for both sides of the
// wet signal. Each key runs long enough past its hold and release that only where it stands counts.
TEST (WetGate, OpensAtTheThresholdAndStaysOpenALittleBelowIt)
{
    struct Case
    {
        const char* what;
        bool openBefore;
        float keyDb;
        int onlyChannel;
        bool open;
    };
    const Case cases[] = {
        { "a key above the threshold keeps it open", true, -38.0f, -1, true },
        { "2 dB below the threshold keeps it open", true, -42.0f, -1, true },
        { "6 dB below the threshold lets it close", true, -46.0f, -1, false },
        { "2 dB below the threshold does not reopen it", false, -42.0f, -1, false },
        { "1 dB above the threshold reopens it", false, -39.0f, -1, true },
        { "a key on the left alone keeps both sides open", true, -30.0f, 0, true },
        { "a key on the right alone reopens both sides", false, -30.0f, 1, true },
        { "a silent key lets it close", true, -200.0f, -1, false },
    };

    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        WetGate gate;
        gate.prepare (stageSpec (rate, 2));
        gate.setParameters (true, thresholdDb, 20.0f, 20.0f);
        const auto key = keyOf (rate, { { 0.1, c.openBefore ? 0.5f : 0.0f },
                                        { 0.2, juce::Decibels::decibelsToGain (c.keyDb, -200.0f), c.onlyChannel } });
        const auto gains = gainsFor (gate, key);

        const auto expected = c.open ? 1.0f : 0.0f;
        const auto lastTenMilliseconds = gains.end() - samplesIn (0.01, rate);
        EXPECT_TRUE (std::all_of (lastTenMilliseconds, gains.end(), [=] (float g) { return g == expected; })) << c.what;
    }
}

// Switched off, the wet signal passes bit for bit, whatever the key and the gate's other settings,
// fresh or once the gate has opened again after being switched off while closed or closing.
TEST (WetGate, OffLeavesTheWetSignalBitForBit)
{
    constexpr double rate = 48000.0;
    const int length = samplesIn (0.1, rate);
    const auto loud = stereoNoise (length, 0.9f, 3);
    const auto wet = stereoNoise (length, 0.5f, 4);
    struct Case
    {
        const char* what;
        float thresholdDb, holdMs, releaseMs;
        double secondsOnBefore; // with a silent key
        const juce::AudioBuffer<float>& key;
    };
    const auto quiet = silence (length);
    const Case cases[] = {
        { "never on, silent key", thresholdDb, 250.0f, 60.0f, 0.0, quiet },
        { "never on, loud key", thresholdDb, 250.0f, 60.0f, 0.0, loud },
        { "never on, loud key, top of the ranges", 0.0f, 1000.0f, 500.0f, 0.0, loud },
        { "never on, silent key, bottom of the ranges", -80.0f, 10.0f, 5.0f, 0.0, quiet },
        { "switched off while closed", -80.0f, 10.0f, 5.0f, 0.1, quiet },
        { "switched off while closing", thresholdDb, 10.0f, 50.0f, 0.03, loud },
    };

    for (const auto& c : cases)
    {
        WetGate gate;
        gate.prepare (stageSpec (rate, 2, 256));
        if (c.secondsOnBefore > 0.0)
        {
            gate.setParameters (true, c.thresholdDb, c.holdMs, c.releaseMs);
            auto before = ones (samplesIn (c.secondsOnBefore, rate));
            run (gate, before, silence (before.getNumSamples()));
            ASSERT_LT (before.getSample (0, before.getNumSamples() - 1), 1.0f) << c.what << ": not closing yet";
            // Past the switch's fade back to open, which TimeConstants times.
            gate.setParameters (false, c.thresholdDb, c.holdMs, c.releaseMs);
            auto fade = ones (samplesIn (0.01, rate));
            run (gate, fade, silence (fade.getNumSamples()));
        }
        gate.setParameters (false, c.thresholdDb, c.holdMs, c.releaseMs);

        auto processed = wet;
        run (gate, processed, c.key, 100);
        EXPECT_TRUE (identical (processed, wet)) << c.what;
    }
}

// Switching the gate on starts it open, with its whole hold ahead, and switching it off opens it
// over a few milliseconds: whenever either happens, the gain moves no faster than the 1 ms opening
// that a hit brings.
TEST (WetGate, SwitchingOnOrOffNeverStepsTheGain)
{
    constexpr double rate = 48000.0;
    constexpr float holdMs = 50.0f, releaseMs = 20.0f;
    constexpr float fastestStep = (float) (1.0 / (0.001 * rate));
    struct Switch
    {
        bool on;
        double seconds;
    };
    struct Case
    {
        const char* what;
        std::vector<Switch> switches;
        float finalGain;
    };
    const Case cases[] = {
        { "on, from off", { { false, 0.01 }, { true, 0.2 } }, 0.0f },
        { "off, while closed", { { true, 0.2 }, { false, 0.02 } }, 1.0f },
        { "off, while closing", { { true, 0.06 }, { false, 0.02 } }, 1.0f },
        { "on, while opening", { { true, 0.2 }, { false, 0.002 }, { true, 0.2 } }, 0.0f },
        { "off and on, while holding", { { true, 0.03 }, { false, 0.01 }, { true, 0.03 } }, 1.0f },
    };

    for (const auto& c : cases)
    {
        WetGate gate;
        gate.prepare (stageSpec (rate, 2, 64));
        std::vector<float> gains;
        for (const auto& [on, seconds] : c.switches)
        {
            gate.setParameters (on, thresholdDb, holdMs, releaseMs);
            const bool wasOpen = gains.empty() || gains.back() == 1.0f;
            const auto more = gainsFor (gate, silence (samplesIn (seconds, rate)), 64);
            if (on && wasOpen)
            {
                // As though the key had fallen below the threshold just before the switch.
                const auto holdEnd =
                    more.begin() + juce::jmin ((int) more.size(), samplesIn (0.001 * holdMs, rate) - 1);
                EXPECT_TRUE (std::all_of (more.begin(), holdEnd, [] (float g) { return g == 1.0f; }))
                    << c.what << ": switched on, it holds open";
            }
            gains.insert (gains.end(), more.begin(), more.end());
        }

        float largestStep = 1.0f - gains.front();
        for (size_t i = 1; i < gains.size(); ++i)
            largestStep = std::max (largestStep, std::abs (gains[i] - gains[i - 1]));
        EXPECT_LE (largestStep, fastestStep * 1.001f) << c.what;
        EXPECT_EQ (gains.back(), c.finalGain) << c.what;
    }
}

// A key sample that is not a number, infinite, or finite but far beyond any audio leaves no trace:
// the gate answers exactly as to silence in place of the non-finite ones and to a full-scale sample
// in place of the huge one, and closes after them as it would after those.
TEST (WetGate, NonFiniteOrHugeKeySamplesLeaveNoTrace)
{
    struct Case
    {
        const char* what;
        float bad, standIn;
    };
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "+inf", std::numeric_limits<float>::infinity(), 0.0f },
        { "-inf", -std::numeric_limits<float>::infinity(), 0.0f },
        { "1e30", 1.0e30f, 1.0f },
        { "-FLT_MAX", -std::numeric_limits<float>::max(), -1.0f },
    };

    constexpr double rate = 48000.0;
    // While the key is loud, while the gate holds, and once it has closed: on one side, then on both.
    const std::pair<double, int> placements[] = { { 0.015, 0 }, { 0.025, 1 }, { 0.07, 0 }, { 0.07, 1 } };
    for (const auto& c : cases)
    {
        auto bad = keyOf (rate, { { 0.02, 0.5f }, { 0.18, 0.0f } });
        auto reference = bad;
        for (const auto& [seconds, channel] : placements)
        {
            bad.setSample (channel, samplesIn (seconds, rate), c.bad);
            reference.setSample (channel, samplesIn (seconds, rate), c.standIn);
        }

        WetGate hearsBad, hearsReference;
        for (auto* gate : { &hearsBad, &hearsReference })
        {
            gate->prepare (stageSpec (rate, 2, 64));
            gate->setParameters (true, thresholdDb, 10.0f, 5.0f);
        }
        auto fromBad = stereoNoise (bad.getNumSamples(), 0.5f, 9);
        auto fromReference = fromBad;
        run (hearsBad, fromBad, bad, 64);
        run (hearsReference, fromReference, reference, 64);

        EXPECT_TRUE (identical (fromBad, fromReference)) << c.what;
        EXPECT_EQ (fromBad.getMagnitude (fromBad.getNumSamples() - samplesIn (0.05, rate), samplesIn (0.05, rate)),
                   0.0f)
            << c.what << ": closed again";
    }
}
