#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TemporaryPresetFolder.h"

#include <array>
#include <memory>

// A processor with its editor open; the editor's controls are found by their component names.
// The user presets it sees are in a fresh folder of its own, empty at first.
class EditorUnderTest
{
public:
    // The page and the window size, in percent of the design, are stored before the editor opens,
    // as a restored project would have them.
    explicit EditorUnderTest (int storedPage = 0, int storedPercent = 100);

    // Closes the editor and opens a new one, as a user closing and opening the window does.
    void reopenEditor();

    // Window sizes a geometric check runs at: the smallest, the design, and two larger ones, one
    // of them between whole multiples.
    static constexpr std::array<int, 4> windowPercents { 75, 100, 150, 200 };

    // Where a component is in the window, in window pixels, as it is drawn and takes the mouse.
    juce::Rectangle<float> windowArea (const juce::Component&) const;
    // A spot of the page given in the pixels of the 100 % window, in the window as it was opened.
    juce::Point<float> onWindow (juce::Point<float> at100Percent) const;

    juce::RangedAudioParameter& parameter (const juce::String& parameterID) const;
    float plainValue (const juce::String& parameterID) const;
    void setPlainValue (const juce::String& parameterID, float value) const;

    juce::Slider& slider (const juce::String& parameterID) const;
    juce::Label& label (const juce::String& parameterID) const;
    juce::ComboBox& presetBox() const;
    // The pre-delay's note, beside its Sync switch.
    juce::ComboBox& noteMenu() const;
    juce::Button& pageButton() const;
    // One of the buttons by its component name: "compareA", "compareB", "copySide", "presetMenu",
    // or a switch by its parameter's ID.
    juce::Button& button (const juce::String& name) const;
    DecayPicture& decayPicture() const;

    // Leaves a picture of the editor in the build's test folder, for anyone to look at.
    static void writePicture (const juce::Image&, const juce::String& fileName);

    // The parameters with a slider or knob on each page, those with a switch, and the page a
    // parameter's control is on.
    static const juce::StringArray frontControls, advancedControls;
    static const juce::StringArray frontSwitches, advancedSwitches;
    static int pageOf (const juce::String& parameterID);

    const int percent;
    // First, so that the processor's library finds it.
    const TemporaryPresetFolder presetFolder;
    SolvanePlateAudioProcessor processor;
    std::unique_ptr<SolvanePlateAudioProcessorEditor> editor;
};
