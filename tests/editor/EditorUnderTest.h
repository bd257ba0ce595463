#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <memory>

// A processor with its editor open; the editor's controls are found by their component names.
class EditorUnderTest
{
public:
    // The page is stored before the editor opens, as a restored project would have it.
    explicit EditorUnderTest (int storedPage = 0);

    juce::RangedAudioParameter& parameter (const juce::String& parameterID) const;
    float plainValue (const juce::String& parameterID) const;
    void setPlainValue (const juce::String& parameterID, float value) const;

    juce::Slider& slider (const juce::String& parameterID) const;
    juce::Label& label (const juce::String& parameterID) const;
    juce::ComboBox& presetBox() const;
    juce::Button& pageButton() const;
    DecayPicture& decayPicture() const;

    // Leaves a picture of the editor in the build's test folder, for anyone to look at.
    static void writePicture (const juce::Image&, const juce::String& fileName);

    // The parameters with a control on each page, and the page a parameter's control is on.
    static const juce::StringArray frontControls, advancedControls;
    static int pageOf (const juce::String& parameterID);

    SolvanePlateAudioProcessor processor;
    std::unique_ptr<SolvanePlateAudioProcessorEditor> editor;
};
