#include "LoopingStereoNoise.h"

namespace
{
constexpr double sourceSeconds = 1.0;
constexpr float sourceLevel = 0.25f;
} // namespace

LoopingStereoNoise::LoopingStereoNoise (double sampleRate) : source (2, (int) (sourceSeconds * sampleRate))
{
    juce::Random random (2024);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * sourceLevel);
}

void LoopingStereoNoise::fill (juce::AudioBuffer<float>& block)
{
    // The source length is not a multiple of every block size, so blocks wrap around its end.
    for (int done = 0; done < block.getNumSamples();)
    {
        const auto count = juce::jmin (block.getNumSamples() - done, source.getNumSamples() - position);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, done, source, channel, position, count);
        done += count;
        position = (position + count) % source.getNumSamples();
    }
}
