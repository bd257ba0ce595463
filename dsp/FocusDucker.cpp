#include "FocusDucker.h"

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
    detectors.resize ((size_t) juce::jmax (1, (int) spec.numChannels));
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

void FocusDucker::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key)
{
    const auto numChannels = juce::jmin (wet.getNumChannels(), key.getNumChannels(), (int) detectors.size());
    const auto numSamples = wet.getNumSamples();
    const auto numWetChannels = wet.getNumChannels();
    const auto* const* keyChannels = key.getArrayOfReadPointers();
    auto* const* wetChannels = wet.getArrayOfWritePointers();
    constexpr float smoothing = 0.995f;
    constexpr float smoothingComplement = 1.0f - smoothing;

    for (int n = 0; n < numSamples; ++n)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& detector = detectors[(size_t) channel];
            float x = std::abs (keyChannels[channel][n]);
            // A broken upstream plug-in must not latch the detector: its non-finite samples are ignored.
            if (! std::isfinite (x))
                x = 0.0f;

            const float c = x > detector.envelope ? detector.attackCoeff : detector.releaseCoeff;
            detector.envelope = c * detector.envelope + (1.0f - c) * x;
            peak = juce::jmax (peak, detector.envelope);
        }

        gain = smoothing * gain + smoothingComplement * targetGainFor (peak);

        for (int channel = 0; channel < numWetChannels; ++channel)
            wetChannels[channel][n] *= gain;
    }
}
