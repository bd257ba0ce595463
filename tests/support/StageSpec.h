#pragma once

#include <juce_dsp/juce_dsp.h>

// The process spec a stage is prepared with in tests; the block size matters to the warmth only.
inline juce::dsp::ProcessSpec stageSpec (double sampleRate, int numChannels, int maximumBlockSize = 8192)
{
    return { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
}
