#include "WetGate.h"

#include <cmath>
#include <limits>

namespace
{
// Fast enough that the reverb of a hit is heard from its start, slow enough not to click.
constexpr double attackSeconds = 0.001;
// Switching the gate off brings back a tail that no hit masks, so it opens more gently than a hit does.
constexpr double switchOffSeconds = 0.005;

// The key must rise to the threshold to open the gate, but only has to stay above a level this much
// lower to keep it open. A hit that decays slowly through the threshold then lets go once, instead of
// reopening the gate each time a peak of its tail pokes over it while the gate closes.
constexpr float hysteresisDb = 4.0f;

float stepFor (double seconds, double sampleRate)
{
    return (float) (1.0 / juce::jmax (1.0, seconds * sampleRate));
}
} // namespace

void WetGate::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    updateTimes();
    reset();
}

void WetGate::reset()
{
    gain = 1.0f;
    holdRemaining = holdSamples;
}

void WetGate::setParameters (bool shouldBeEnabled, float newThresholdDb, float newHoldMs, float newReleaseMs)
{
    enabled = shouldBeEnabled;
    newThresholdDb = juce::jlimit (-80.0f, 0.0f, newThresholdDb);
    newHoldMs = juce::jlimit (10.0f, 1000.0f, newHoldMs);
    newReleaseMs = juce::jlimit (5.0f, 500.0f, newReleaseMs);
    if (newThresholdDb != thresholdDb || newHoldMs != holdMs || newReleaseMs != releaseMs)
    {
        thresholdDb = newThresholdDb;
        holdMs = newHoldMs;
        releaseMs = newReleaseMs;
        updateTimes();
    }

    // Switched on again, the gate starts open, with the whole hold ahead of it, so that it closes
    // over its release rather than cutting a tail that sounds.
    if (! enabled)
        holdRemaining = holdSamples;
}

void WetGate::updateTimes()
{
    openThreshold = juce::Decibels::decibelsToGain (thresholdDb);
    keepOpenThreshold = juce::Decibels::decibelsToGain (thresholdDb - hysteresisDb);
    holdSamples = juce::jmax (1, juce::roundToInt (holdMs * 0.001 * sampleRate));
    holdRemaining = juce::jmin (holdRemaining, holdSamples);
    attackStep = stepFor (attackSeconds, sampleRate);
    releaseStep = stepFor (releaseMs * 0.001, sampleRate);
    switchOffStep = stepFor (switchOffSeconds, sampleRate);
}

bool WetGate::computeGains (const float* const* key, int numKeyChannels, int start, int count, float* gains)
{
    constexpr float loudestFinite = std::numeric_limits<float>::max();
    float g = gain;
    int remaining = holdRemaining;
    bool unity = true;
    for (int n = 0; n < count; ++n)
    {
        if (enabled)
        {
            // The detector is the key's sample peak, both sides linked: it opens on the first sample
            // of a hit, and its hold starts on the hit's last sample above the threshold rather than
            // after an envelope has decayed, so Hold means what it says. No smoothing is needed to
            // bridge the key's zero crossings: the hold, 10 ms at least, already does. A non-finite
            // sample, which only a broken plug-in upstream leaves, counts as silence; the comparisons
            // pass over NaN by themselves.
            float peak = 0.0f;
            for (int channel = 0; channel < numKeyChannels; ++channel)
            {
                const float x = std::abs (key[channel][start + n]);
                if (x > peak && x <= loudestFinite)
                    peak = x;
            }

            if (peak >= (remaining > 0 ? keepOpenThreshold : openThreshold))
                remaining = holdSamples;
            else if (remaining > 0)
                --remaining;

            // Straight lines in amplitude: the smallest step for their length, and the release is
            // silent exactly at its end, so that it is heard for as long as it is set. A fade even in
            // decibels, 80 dB deep, would be 27 dB down a third of the way in and sound far shorter.
            g = remaining > 0 ? juce::jmin (1.0f, g + attackStep) : juce::jmax (0.0f, g - releaseStep);
        }
        else
        {
            g = juce::jmin (1.0f, g + switchOffStep);
        }
        gains[n] = g;
        unity = unity & (g == 1.0f);
    }
    gain = g;
    holdRemaining = remaining;
    return unity;
}

void WetGate::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key)
{
    // Off and fully open, the wet signal passes untouched, bit for bit.
    if (! enabled && gain == 1.0f)
        return;

    jassert (key.getNumSamples() >= wet.getNumSamples());
    const auto numSamples = wet.getNumSamples();
    const auto* const* keyChannels = key.getArrayOfReadPointers();

    // The gains of a stretch are worked out first and applied after, so that a stretch in which the
    // gate stays open leaves the wet signal untouched.
    constexpr int stretch = 256;
    float gains[stretch];
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin (stretch, numSamples - start);
        if (computeGains (keyChannels, key.getNumChannels(), start, count, gains))
            continue;
        for (int channel = 0; channel < wet.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (wet.getWritePointer (channel, start), gains, count);
    }
}
