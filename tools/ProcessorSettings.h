#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Applies presets and parameter values to a processor the way a host does, through its
// parameters, and refuses names and values the plug-in would not accept instead of clamping them.
class ProcessorSettings
{
public:
    explicit ProcessorSettings (SolvanePlateAudioProcessor&);

    // Takes a preset name in any case, or an index into the factory list.
    static int findPreset (const juce::String& nameOrIndex);
    static juce::String presetName (int index);

    void loadPreset (int index);
    void set (const juce::String& parameterId, const juce::String& valueText);

    // The presets and every parameter with its range, its own default, its value now (for a new
    // processor: where a render starts, after the default preset) and its unit.
    juce::String describe() const;

private:
    static const ParameterSpec& specOf (const juce::String& id);

    SolvanePlateAudioProcessor& processor;
};
