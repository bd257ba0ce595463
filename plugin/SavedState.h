#pragma once

#include "ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The plug-in's saved state: JUCE's binary wrapper around the XML of the parameter tree. Reading
// checks the blob before JUCE's readers see it and repairs what a restore must not take over, so
// a damaged or hostile blob is ignored as a whole and never leaves a parameter out of its range.
class SavedState
{
public:
    // What a project keeps beside the parameters, as attributes and elements of the root that
    // earlier versions ignore.
    struct Session
    {
        // 1 when the blob names no size, as a state from a version with a fixed size does.
        float editorScale = 1.0f;
        // The user preset loaded last, which the preset box shows; empty after a factory preset.
        juce::String userPresetName;
        // Whether loading a preset leaves MIX, IN and OUT as they are.
        bool keepMix = true;
        // The side of the A/B comparison playing, A (0) or B (1), the values of the other one and
        // the user preset it showed; none in a state from before the comparison, which starts
        // with B as A.
        int compareSide = 0;
        std::optional<ParameterSnapshot> otherSide;
        juce::String otherSideUserPreset;
    };

    static void write (juce::AudioProcessorValueTreeState& parameters, const Session& session,
                       juce::MemoryBlock& destination);

    struct Restored
    {
        // The root and one PARAM element with an id and a value per parameter, every parameter
        // the blob leaves out or gives no number at its current value.
        juce::ValueTree parameters;
        Session session;
    };

    // Nothing when the blob is damaged.
    static std::optional<Restored> read (const void* data, int sizeInBytes,
                                         juce::AudioProcessorValueTreeState& current);

    static constexpr float minimumEditorScale = 0.75f, maximumEditorScale = 2.0f;
};
