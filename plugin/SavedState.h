#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The plug-in's saved state: JUCE's binary wrapper around the XML of the parameter tree. Reading
// checks the blob before JUCE's readers see it and repairs what a restore must not take over, so
// a damaged or hostile blob is ignored as a whole and never leaves a parameter out of its range.
class SavedState
{
public:
    static void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

    // The tree that the blob restores: the root and one PARAM element with an id and a value per
    // parameter, every parameter the blob leaves out or gives no number at its current value.
    // Nothing when the blob is damaged.
    static std::optional<juce::ValueTree> read (const void* data, int sizeInBytes,
                                                juce::AudioProcessorValueTreeState& current);
};
