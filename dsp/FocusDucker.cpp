#include "FocusDucker.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleCoefficient (float seconds, float sampleRate)
{
    return std::exp (-1.0f / (seconds * sampleRate));
}

} // namespace

void FocusDucker::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    // The key is the plug-in's dry input: one or two channels.
    detectors.resize ((size_t) juce::jlimit (1, 2, (int) spec.numChannels));
    for (auto& detector : detectors)
    {
        detector.sampleRate = sampleRate;
        detector.attackCoeff = onePoleCoefficient (0.001f, sampleRate);
        detector.releaseCoeff = onePoleCoefficient (0.15f, sampleRate);
    }
    reset();
}

void FocusDucker::reset()
{
    for (auto& detector : detectors)
        detector.envelope = 0.0f;
    gain = 1.0f;
}

bool FocusDucker::releasedBelow (float level) const
{
    return smoothing * gain + smoothingComplement == gain
           && std::all_of (detectors.begin(), detectors.end(),
                           [level] (const Detector& detector) { return detector.envelope < level; });
}

void FocusDucker::setParameters (float strengthPercent, float recoveryMs)
{
    thresholdDb = strengthPercent * -60.0f / 100.0f;
    thresholdGain = juce::Decibels::decibelsToGain (thresholdDb);
    ratio = 4.0f;

    const float releaseSeconds = recoveryMs > 5.0f ? recoveryMs * 0.001f : 0.005f;
    for (auto& detector : detectors)
    {
        detector.attackCoeff = onePoleCoefficient (0.001f, detector.sampleRate);
        detector.releaseCoeff = onePoleCoefficient (releaseSeconds, detector.sampleRate);
    }
}

float FocusDucker::targetGainFor (float peak) const
{
    if (peak <= thresholdGain)
        return 1.0f;

    const float level = juce::Decibels::gainToDecibels (peak, -100.0f);
    const float over = level - thresholdDb;
    // The two branches meet with a step at 6 dB; the gain smoothing rounds it off.
    const float knee = over < 6.0f ? over * over / 24.0f : over - 3.0f;
    const float reduction = (1.0f - 1.0f / ratio) * knee;
    return juce::Decibels::decibelsToGain (-reduction);
}

template <int keyChannels>
bool FocusDucker::computeGains (const float* const* key, int start, int count, float* gains)
{
    // Plain local copies keep the detectors in registers: the gain stores could alias the members.
    constexpr auto slots = (size_t) keyChannels + 1;
    float envelope[slots], attack[slots], release[slots];
    for (int channel = 0; channel < keyChannels; ++channel)
    {
        envelope[channel] = detectors[(size_t) channel].envelope;
        attack[channel] = detectors[(size_t) channel].attackCoeff;
        release[channel] = detectors[(size_t) channel].releaseCoeff;
    }
    float smoothed = gain;
    bool unity = true;
    for (int n = 0; n < count; ++n)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < keyChannels; ++channel)
        {
            float x = std::abs (key[channel][start + n]);
            // A broken upstream plug-in must not latch the detector: its non-finite samples are ignored.
            if (! std::isfinite (x))
                x = 0.0f;

            // Attack while the key rises above the envelope, release while it falls below. The faster
            // attack then always gives the larger value, so the larger of the two candidates is the
            // one to take, which needs no branch (one that a noisy key would keep mispredicting).
            const float e = envelope[channel];
            const float attacked = attack[channel] * e + (1.0f - attack[channel]) * x;
            const float released = release[channel] * e + (1.0f - release[channel]) * x;
            envelope[channel] = juce::jmax (attacked, released);
            peak = juce::jmax (peak, envelope[channel]);
        }

        smoothed = smoothing * smoothed + smoothingComplement * targetGainFor (peak);
        gains[n] = smoothed;
        unity = unity & (smoothed == 1.0f);
    }
    for (int channel = 0; channel < keyChannels; ++channel)
        detectors[(size_t) channel].envelope = envelope[channel];
    gain = smoothed;
    return unity;
}

void FocusDucker::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key)
{
    const auto numKeyChannels = juce::jmin (wet.getNumChannels(), key.getNumChannels(), (int) detectors.size());
    const auto numSamples = wet.getNumSamples();
    const auto* const* keyChannels = key.getArrayOfReadPointers();

    // The gains of a stretch of samples are worked out first and applied after, so the detectors'
    // feedback runs on its own and a stretch that never ducks leaves the wet signal untouched.
    constexpr int stretch = 256;
    float gains[stretch];
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin (stretch, numSamples - start);
        const bool unity = numKeyChannels == 2   ? computeGains<2> (keyChannels, start, count, gains)
                           : numKeyChannels == 1 ? computeGains<1> (keyChannels, start, count, gains)
                                                 : computeGains<0> (keyChannels, start, count, gains);
        if (unity)
            continue;
        for (int channel = 0; channel < wet.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (wet.getWritePointer (channel, start), gains, count);
    }
}
