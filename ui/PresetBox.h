#pragma once

#include "UserPresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The preset box: the factory presets, then a "User" section with the user's own presets in the
// library's order. A user preset that cannot be loaded is listed greyed, with the reason. The box
// shows one factory preset or one user preset by name, and tells of a different one chosen.
class PresetBox : public juce::ComboBox
{
public:
    explicit PresetBox (const juce::StringArray& factoryPresetNames);

    // Lists these user presets; the items are rebuilt only when the list differs from the one shown.
    void listUserPresets (const std::vector<UserPresetLibrary::Entry>&);

    void showFactoryPreset (int index);
    // A name the list lacks (its file gone, or on another computer) shows greyed at the end of the
    // user section, so that the box still says what is playing.
    void showUserPreset (const juce::String& name);

    std::function<void (int index)> onFactoryPresetChosen;
    std::function<void (const juce::String& name)> onUserPresetChosen;
    // Called as the list is about to open, so that presets saved elsewhere meanwhile appear.
    std::function<void()> beforePopup;

    void showPopup() override;

private:
    struct Listed
    {
        juce::String name, problem;
    };

    void rebuildItems();
    void selectShownPreset();
    void chosen();
    int firstUserPresetId() const { return factoryNames.size() + 1; }
    int usableUserPresetId (const juce::String& name) const;
    int shownPresetId() const;
    juce::String unlistedShownPreset() const;

    juce::StringArray factoryNames;
    std::vector<Listed> userPresets;
    int shownFactoryPreset = 0;
    juce::String shownUserPreset;
    // The greyed item the box holds for a shown user preset the list lacks, if any.
    juce::String unlistedItem;
};
