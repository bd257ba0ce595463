#pragma once

#include "UserPresetFile.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The user's presets: one file each in a per-user folder, listed by name. Each file is read once
// and again only when it has changed, so that a menu of thousands opens without reading them all.
// The message thread's, or one thread's in a tool.
class UserPresetLibrary
{
public:
    // A file in the folder; a damaged, foreign or newer one carries the reason it cannot be loaded.
    struct Entry
    {
        juce::File file;
        juce::String name;
        juce::String problem;

        bool isUsable() const { return problem.isEmpty(); }
    };

    explicit UserPresetLibrary (juce::File folder = defaultFolder());

    // Linux: $XDG_DATA_HOME (or ~/.local/share)/Quillorn/Solvane Plate Reverb/Presets; macOS:
    // ~/Library/Audio/Presets/Quillorn/Solvane Plate Reverb; Windows: the user's application data
    // folder, then Quillorn/Solvane Plate Reverb/Presets.
    static juce::File defaultFolder();
    const juce::File& folder() const { return presetFolder; }

    // Sorted by name, as people sort (case aside, numbers by value).
    const std::vector<Entry>& entries();
    const Entry* find (const juce::String& name);

    juce::Result load (const juce::String& name, UserPreset& preset);

    // Over the preset of the same name, or as a new file; the folder is created for the first.
    juce::Result save (const UserPreset&);
    juce::Result rename (const juce::String& name, const juce::String& newName);
    juce::Result remove (const juce::String& name);

private:
    void rescanIfChanged();
    juce::File newFileFor (const juce::String& name) const;

    struct ScannedFile
    {
        juce::Time modified;
        juce::int64 size = 0;
        Entry entry;
    };

    juce::File presetFolder;
    std::map<juce::String, ScannedFile> files; // by file name
    std::vector<Entry> cache;
};
