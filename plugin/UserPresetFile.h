#pragma once

#include "ParameterSnapshot.h"

#include <juce_core/juce_core.h>

// A preset the user saved: its name and the sound.
struct UserPreset
{
    juce::String name;
    ParameterSnapshot sound;
};

// A user preset's file: readable XML in the saved state's style, with a format version, so that
// presets can be shared by copying them and a later version can tell what it reads.
class UserPresetFile
{
public:
    static constexpr int formatVersion = 1;
    static constexpr const char* extension = ".solvanepreset";

    static juce::String toText (const UserPreset&);

    // Fails with the reason when the text is damaged, belongs to something else or comes from a
    // newer format; `preset` is left as it was then.
    static juce::Result parse (const juce::String& text, UserPreset& preset);

    // As parse; a file that names no preset is named after the file.
    static juce::Result read (const juce::File&, UserPreset& preset);

    // Writes a temporary file beside the target and renames it over the target, so that a full
    // disk or a crash leaves either the old file or the new one, never a part of either.
    static juce::Result write (const UserPreset&, const juce::File& target);

    // A file name (without the extension) for a preset name that any file system takes: no path
    // separators or characters Windows refuses, no leading dot or space, no device name, and short
    // enough for a numbered variant and the temporary name made from it.
    static juce::String fileNameFor (const juce::String& presetName);
};
