/*
 * Points XDG_DATA_HOME at a temporary directory for the object's lifetime, then restores the
 * earlier value or unsets it, and deletes the directory.
 */
#include "TemporaryPresetFolder.h"

#include <cstdlib>

TemporaryPresetFolder::TemporaryPresetFolder() : dataHome (juce::File::createTempFile ("-solvane-data"))
{
    // The value is copied now, since the setenv below may invalidate the pointer getenv returned.
    if (const auto* previous = std::getenv ("XDG_DATA_HOME"))
        previousDataHome = juce::String (previous);
    dataHome.createDirectory();
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
}

TemporaryPresetFolder::~TemporaryPresetFolder()
{
    if (previousDataHome)
        setenv ("XDG_DATA_HOME", previousDataHome->toRawUTF8(), 1);
    else
        unsetenv ("XDG_DATA_HOME");
    dataHome.deleteRecursively();
}

juce::File TemporaryPresetFolder::presets() const
{
    return dataHome.getChildFile ("Quillorn/Solvane Plate Reverb/Presets");
}
