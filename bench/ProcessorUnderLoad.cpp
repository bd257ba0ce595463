#include "ProcessorUnderLoad.h"

namespace
{
constexpr double sourceSeconds = 1.0;
constexpr float sourceLevel = 0.25f; // about -18 dBFS RMS, a typical send level
} // namespace

ProcessorUnderLoad::ProcessorUnderLoad (double rate, int size)
    : sampleRate (rate), blockSize (size), source (2, (int) (sourceSeconds * rate)), block (2, size)
{
    juce::Random random (2024);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * sourceLevel);

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorUnderLoad::set (const juce::String& parameterId, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ProcessorUnderLoad::processBlock()
{
    // The source length is not a multiple of every block size, so blocks wrap around its end.
    for (int done = 0; done < blockSize;)
    {
        const auto count = juce::jmin (blockSize - done, source.getNumSamples() - position);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, done, source, channel, position, count);
        done += count;
        position = (position + count) % source.getNumSamples();
    }
    processor.processBlock (block, midi);
}

void ProcessorUnderLoad::warmUp (double seconds)
{
    for (auto frames = (juce::int64) (seconds * sampleRate); frames > 0; frames -= blockSize)
        processBlock();
}
