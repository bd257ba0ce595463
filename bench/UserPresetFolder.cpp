/*
 * Builds a temporary folder of generated preset files, which is removed with everything in it when
 * the object is destroyed.
 */
#include "UserPresetFolder.h"

#include "UserPresetFile.h"

UserPresetFolder::UserPresetFolder (int numPresets) : location (juce::File::createTempFile ("-solvane-presets"))
{
    location.createDirectory();
    for (int i = 0; i < numPresets; ++i)
    {
        UserPreset preset { "Preset " + juce::String (i), {} };
        // Every held parameter is set i mod 97 ninety-sevenths of the way up its range, so preset
        // 0 sits at every minimum and presets 97 apart match.
        for (const auto& spec : ParameterTable::all())
            if (ParameterSnapshot::holds (spec))
                preset.sound.values[spec.id] = spec.minimum + (spec.maximum - spec.minimum) * (float) (i % 97) / 97.0f;
        UserPresetFile::write (
            preset, location.getChildFile (UserPresetFile::fileNameFor (preset.name) + UserPresetFile::extension));
    }
}

UserPresetFolder::~UserPresetFolder()
{
    location.deleteRecursively();
}
