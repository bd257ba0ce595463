/*
 * Builds stereo bursts of seeded noise at half-second spacing and finds the last sample of a hit
 * that still reaches a threshold. Times are converted to samples by rounding to the nearest one.
 */
#include "SnareHits.h"

#include <cmath>
#include <random>

SnareHits::SnareHits (double rate) : sampleRate (rate) {}

int SnareHits::samplesIn (double seconds) const
{
    return (int) std::lround (seconds * sampleRate);
}

int SnareHits::start (int hit) const
{
    return samplesIn (firstHitSeconds + hit * hitEverySeconds);
}

juce::AudioBuffer<float> SnareHits::play (int hits, double seconds) const
{
    juce::AudioBuffer<float> audio (2, samplesIn (seconds));
    audio.clear();
    // A fixed seed, so every call with the same arguments gives the same samples.
    std::mt19937 generator (17);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int length = samplesIn (hitSeconds);
    for (int hit = 0; hit < hits; ++hit)
        for (int i = 0; i < length; ++i)
        {
            // The gain 10^(-1.5 i / length) falls from 1 to 10^-1.5, which is 30 dB down, at the
            // hit's end.
            const auto x = 0.5f * std::pow (10.0f, -1.5f * (float) i / (float) length) * noise (generator);
            audio.setSample (0, start (hit) + i, x);
            audio.setSample (1, start (hit) + i, x);
        }
    return audio;
}

int SnareHits::lastAbove (const juce::AudioBuffer<float>& audio, int hit, float thresholdDb) const
{
    const float threshold = juce::Decibels::decibelsToGain (thresholdDb);
    // If no sample reaches the threshold, the hit's first sample is returned.
    int last = start (hit);
    for (int i = start (hit); i < start (hit) + samplesIn (hitSeconds); ++i)
        if (std::abs (audio.getSample (0, i)) >= threshold)
            last = i;
    return last;
}
