#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The plug-in's saved state: JUCE's binary wrapper around the XML of the parameter tree. Reading
// checks the blob before JUCE's readers see it and repairs what a restore must not take over, so
// a damaged or hostile blob is ignored as a whole and never leaves a parameter out of its range.
class SavedState
{
public:
    // The editor's size goes with the parameters, as an attribute of the root that versions
    // without a resizable editor ignore.
    static void write (juce::AudioProcessorValueTreeState& parameters, float editorScale,
                       juce::MemoryBlock& destination);

    struct Restored
    {
        // The root and one PARAM element with an id and a value per parameter, every parameter
        // the blob leaves out or gives no number at its current value.
        juce::ValueTree parameters;
        // 1 when the blob names no size, as a state from a version with a fixed size does.
        float editorScale = 1.0f;
    };

    // Nothing when the blob is damaged.
    static std::optional<Restored> read (const void* data, int sizeInBytes,
                                         juce::AudioProcessorValueTreeState& current);

    static constexpr float minimumEditorScale = 0.75f, maximumEditorScale = 2.0f;
};
