#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Applies presets and parameter values to a processor the way a host does, through its
// parameters, and refuses names, values and preset files the plug-in would not accept instead of
// clamping or skipping them.
class ProcessorSettings
{
public:
    explicit ProcessorSettings (SolvanePlateAudioProcessor&);

    // A factory preset's name in any case, or its index.
    static std::optional<int> findFactoryPreset (const juce::String& nameOrIndex);
    static juce::String presetName (int index);

    // A factory preset, found as findFactoryPreset finds it; failing that, a user preset from the
    // processor's library by its exact name, then by its name in any case. A user preset keeps
    // MIX, IN and OUT as the processor's keepsMix() says.
    void loadPreset (const juce::String& nameOrIndex);
    void loadPresetFile (const juce::String& path);
    void set (const juce::String& parameterId, const juce::String& valueText);

    // The sound as the parameters now hold it, named after the file.
    void savePreset (const juce::String& path);

    // The factory and the user presets, and every parameter with its range, its own default, its
    // value now (for a new processor: where a render starts, after the default preset) and its unit.
    juce::String describe();

private:
    static const ParameterSpec& specOf (const juce::String& id);
    const UserPresetLibrary::Entry& findUserPreset (const juce::String& name);
    void loadUserPreset (const juce::File&, const juce::String& cannotLoad);

    SolvanePlateAudioProcessor& processor;
};
