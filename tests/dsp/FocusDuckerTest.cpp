/*
 * Tests the ducker that lowers a wet signal by a gain taken from a separate key signal. Each test
 * calls prepare, then setParameters with a strength in percent and a recovery time in
 * milliseconds, then process, which scales the wet buffer in place according to the key buffer.
 * The tests check the settled gain under steady keys, the detector coefficients the recovery time
 * gives, a key holding NaN or infinity, and that a key on one side ducks both sides alike.
 * FocusDuckerProbe reads the detectors and the current gain.
 */
#include "StageProbes.h"
#include "StageSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
// Runs a steady key at the given level under a wet signal of ones until the gain settles.
float settledGain (float strengthPercent, float keyLevelDb)
{
    // One second at 48 kHz with a steady key and a 150 ms recovery. The wet signal is all ones, so
    // the last output sample is the gain itself.
    FocusDucker focus;
    focus.prepare (stageSpec (48000.0, 2));
    focus.setParameters (strengthPercent, 150.0f);

    const float keyLevel = juce::Decibels::decibelsToGain (keyLevelDb);
    juce::AudioBuffer<float> key (2, 48000), wet (2, 48000);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 48000; ++i)
        {
            key.setSample (channel, i, keyLevel);
            wet.setSample (channel, i, 1.0f);
        }
    focus.process (wet, key);
    return wet.getSample (1, 47999);
}
} // namespace

TEST (FocusDucker, DucksByTheKneeAndRatioAboveTheThreshold)
{
    struct Case
    {
        const char* what;
        float strength;
        float keyDb;
        float gain;
    };
    // The keys at -53.9 and -54.1 dB sit 0.2 dB apart on either side of 6 dB over the threshold,
    // so together they test where the two knee branches meet. The 2e-3 tolerance allows for what
    // little the envelope still moves after one second.
    const Case cases[] = {
        { "0 % never ducks a full-scale key", 0.0f, 0.0f, 1.0f },
        { "100 %: 10 dB over -60 dB reduces 5.25 dB", 100.0f, -50.0f, 0.5458f },
        { "6.1 dB over is on the upper branch: 2.325 dB", 100.0f, -53.9f, 0.76509f },
        { "5.9 dB over is on the lower branch: 1.088 dB", 100.0f, -54.1f, 0.88228f },
        { "below the threshold passes", 50.0f, -31.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (settledGain (c.strength, c.keyDb), c.gain, 2.0e-3f) << c.what;
}

TEST (FocusDucker, RecoveryTimeSetsTheReleaseCoefficient)
{
    struct Case
    {
        float recoveryMs;
        float seconds;
    };
    // The release coefficient is exp(-1 / (seconds * rate)); for 150 ms at 44.1 kHz that is exp(-1
    // / 6615). The 2 ms request expects 5 ms, so short recoveries are raised to that floor. The
    // attack stays at 1 ms whatever the recovery.
    const Case cases[] = { { 10.0f, 0.01f }, { 150.0f, 0.15f }, { 1200.0f, 1.2f }, { 2.0f, 0.005f } };

    for (const auto& c : cases)
    {
        FocusDucker focus;
        focus.prepare (stageSpec (44100.0, 1));
        focus.setParameters (50.0f, c.recoveryMs);
        const auto& detector = FocusDuckerProbe::detectors (focus).front();
        EXPECT_FLOAT_EQ (detector.releaseCoeff, std::exp (-1.0f / (c.seconds * 44100.0f))) << c.recoveryMs;
        EXPECT_FLOAT_EQ (detector.attackCoeff, std::exp (-1.0f / (0.001f * 44100.0f)));
    }
}

// NaN arrives on channel 0 at sample 10 and infinity on channel 1 at sample 20, and the key is
// silent everywhere else. With a 10 ms recovery, 512 samples are enough for the gain to come back
// exactly to unity, provided neither value is left stuck in the envelope.
TEST (FocusDucker, ANonFiniteKeyDoesNotLatchTheGain)
{
    FocusDucker focus;
    focus.prepare (stageSpec (48000.0, 2));
    focus.setParameters (100.0f, 10.0f);

    juce::AudioBuffer<float> key (2, 512), wet (2, 512);
    key.clear();
    key.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    key.setSample (1, 20, std::numeric_limits<float>::infinity());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            wet.setSample (channel, i, 1.0f);

    focus.process (wet, key);
    EXPECT_EQ (wet.getSample (0, 511), 1.0f);
    EXPECT_TRUE (std::isfinite (FocusDuckerProbe::gain (focus)));
}

// A hard-panned key ducks both sides of the wet signal, and by the same amount whichever side
// it is on.
TEST (FocusDucker, AKeyOnEitherSideDucksBothSidesAlike)
{
    // A -40 dB key on one channel only, for 4800 samples (100 ms), while both wet channels are
    // held at one.
    const auto duckedWet = [] (int keyChannel)
    {
        FocusDucker focus;
        focus.prepare (stageSpec (48000.0, 2));
        focus.setParameters (100.0f, 150.0f);

        juce::AudioBuffer<float> key (2, 4800), wet (2, 4800);
        key.clear();
        for (int i = 0; i < 4800; ++i)
        {
            key.setSample (keyChannel, i, 0.01f);
            wet.setSample (0, i, 1.0f);
            wet.setSample (1, i, 1.0f);
        }
        focus.process (wet, key);
        return std::make_pair (wet.getSample (0, 4799), wet.getSample (1, 4799));
    };

    const auto [leftKeyOnLeft, leftKeyOnRight] = duckedWet (0);
    const auto [rightKeyOnLeft, rightKeyOnRight] = duckedWet (1);
    EXPECT_LT (leftKeyOnLeft, 0.7f) << "a -40 dB key is 20 dB over the threshold";
    // These comparisons are exact, not approximate: both wet sides must match each other, and must
    // match whichever key side was used.
    EXPECT_EQ (leftKeyOnLeft, leftKeyOnRight);
    EXPECT_EQ (rightKeyOnLeft, rightKeyOnRight);
    EXPECT_EQ (leftKeyOnLeft, rightKeyOnRight);
}
