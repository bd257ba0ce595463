/*
 * Measures clicks as the largest jump between neighbouring samples, and builds a held sine to
 * measure them on.
 */
#include "SignalSteps.h"

#include <cmath>

float largestStep (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    float largest = 0.0f;
    // Starts at from + 1 so both samples of each step lie in [from, to); a range under two samples
    // gives 0.
    for (int i = from + 1; i < to; ++i)
        largest = juce::jmax (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
    return largest;
}

juce::AudioBuffer<float> heldTone (double sampleRate, int numSamples, double hz)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    // A 1000 Hz tone at 48000 Hz steps by at most 0.5 × 2π × 1000 / 48000 ≈ 0.065.
    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i,
                             0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return audio;
}
