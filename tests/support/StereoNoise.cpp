/*
 * Fills the left channel and then the right from one generator, so the two sides differ, and the
 * same seed and length repeat the same samples.
 */
#include "StereoNoise.h"

#include <random>

juce::AudioBuffer<float> stereoNoise (int numSamples, float level, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-level, level);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}
