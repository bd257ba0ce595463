/*
 * Keeps the box's items in step with the factory names, the listed user presets and the shown
 * preset, rebuilding them silently and reselecting the shown one. Item ids follow position:
 * factory preset i is i + 1, user presets follow from firstUserPresetId in list order, and one
 * greyed item for an unusable shown user preset comes last. A user's pick goes through chosen,
 * which passes it to the owner and then reselects whatever the owner has since shown.
 */
#include "PresetBox.h"

#include <algorithm>

PresetBox::PresetBox (const juce::StringArray& factoryPresetNames) : factoryNames (factoryPresetNames)
{
    rebuildItems();
    onChange = [this] { chosen(); };
}

void PresetBox::listUserPresets (const std::vector<UserPresetLibrary::Entry>& entries)
{
    // The four-iterator std::equal also compares lengths, so any added, removed, renamed or newly
    // broken preset causes a rebuild.
    const auto unchanged = std::equal (entries.begin(), entries.end(), userPresets.begin(), userPresets.end(),
                                       [] (const UserPresetLibrary::Entry& entry, const Listed& listed)
                                       { return entry.name == listed.name && entry.problem == listed.problem; });
    if (unchanged)
        return;

    userPresets.clear();
    userPresets.reserve (entries.size());
    for (const auto& entry : entries)
        userPresets.push_back ({ entry.name, entry.problem });
    rebuildItems();
}

void PresetBox::showFactoryPreset (int index)
{
    shownFactoryPreset = index;
    shownUserPreset.clear();
    // A rebuild is needed only to drop a greyed item held for a user preset.
    if (unlistedItem.isNotEmpty())
        rebuildItems();
    selectShownPreset();
}

void PresetBox::showUserPreset (const juce::String& name)
{
    shownUserPreset = name;
    if (unlistedItem != unlistedShownPreset())
        rebuildItems();
    selectShownPreset();
}

void PresetBox::showPopup()
{
    if (beforePopup != nullptr)
        beforePopup();
    juce::ComboBox::showPopup();
}

juce::String PresetBox::unlistedShownPreset() const
{
    // A shown user preset needs the extra greyed item when it is missing from the list or is
    // listed with a problem.
    return shownUserPreset.isNotEmpty() && usableUserPresetId (shownUserPreset) == 0 ? shownUserPreset : juce::String();
}

void PresetBox::rebuildItems()
{
    clear (juce::dontSendNotification);
    addItemList (factoryNames, 1);

    unlistedItem = unlistedShownPreset();
    if (! userPresets.empty() || unlistedItem.isNotEmpty())
    {
        addSeparator();
        addSectionHeading ("User");
    }

    auto id = firstUserPresetId();
    for (const auto& preset : userPresets)
    {
        if (preset.problem.isEmpty())
            addItem (preset.name, id);
        else
        {
            addItem (preset.name + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + preset.problem, id);
            setItemEnabled (id, false);
        }
        ++id;
    }

    if (unlistedItem.isNotEmpty())
    {
        addItem (unlistedItem, id);
        setItemEnabled (id, false);
    }

    selectShownPreset();
}

int PresetBox::usableUserPresetId (const juce::String& name) const
{
    for (size_t i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].name == name && userPresets[i].problem.isEmpty())
            return firstUserPresetId() + (int) i;
    return 0;
}

int PresetBox::shownPresetId() const
{
    if (shownUserPreset.isEmpty())
        return shownFactoryPreset + 1;
    if (const auto id = usableUserPresetId (shownUserPreset); id != 0)
        return id;
    // With 3 factory presets and user presets A and B, the ids are 1 to 3, then A = 4 and B = 5.
    // An unusable shown preset C therefore gets 4 + 2 = 6, the id of the extra item.
    return firstUserPresetId() + (int) userPresets.size();
}

void PresetBox::selectShownPreset()
{
    setSelectedId (shownPresetId(), juce::dontSendNotification);
}

void PresetBox::chosen()
{
    // The box announces a choice later than it makes it; if it was told to show another preset
    // meanwhile, the announcement brings that one, which is no choice.
    const auto id = getSelectedId();
    // Id 0 means that no item is selected.
    if (id == 0 || id == shownPresetId())
        return;

    if (id < firstUserPresetId())
    {
        if (onFactoryPresetChosen != nullptr)
            onFactoryPresetChosen (id - 1);
    }
    else if (const auto index = (size_t) (id - firstUserPresetId()); index < userPresets.size())
    {
        // A copy: choosing may list the presets again.
        const auto name = userPresets[index].name;
        if (onUserPresetChosen != nullptr)
            onUserPresetChosen (name);
    }

    // A choice that failed, or that the owner did not take up, leaves the box as it was.
    selectShownPreset();
}
