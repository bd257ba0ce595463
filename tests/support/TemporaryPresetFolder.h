#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Points the user's data folder ($XDG_DATA_HOME) at a fresh temporary folder for as long as it
// lives, so that the user presets a test saves or reads are its own; the folder goes with it.
class TemporaryPresetFolder
{
public:
    TemporaryPresetFolder();
    ~TemporaryPresetFolder();

    // Where the plug-in keeps the user's presets while this lives.
    juce::File presets() const;

private:
    juce::File dataHome;
    std::optional<juce::String> previousDataHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryPresetFolder)
};
