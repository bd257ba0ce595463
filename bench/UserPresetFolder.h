#pragma once

#include <juce_core/juce_core.h>

// A temporary folder holding a number of user presets, each a different sound, for timing how
// long the preset menu takes to list them; the folder goes with it.
class UserPresetFolder
{
public:
    explicit UserPresetFolder (int numPresets);
    ~UserPresetFolder();

    const juce::File& folder() const { return location; }

private:
    juce::File location;
};
