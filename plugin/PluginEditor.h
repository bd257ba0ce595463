#pragma once

#include "ParameterUndo.h"
#include "PluginProcessor.h"
#include "SavedState.h"
#include "ui/DecayPicture.h"
#include "ui/DotKnobLookAndFeel.h"
#include "ui/HorizontalSliderLookAndFeel.h"
#include "ui/LargeKnobLookAndFeel.h"
#include "ui/PageContent.h"
#include "ui/TransparentButton.h"
#include "ui/WhiteComboLAF.h"

#include <array>
#include <memory>

// The plug-in window: two pictures ("Front" and "Advanced") with the controls of each laid over
// them. The page shown is the "pageNum" parameter, so hosts see, automate and save it.
class SolvanePlateAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private juce::KeyListener
{
public:
    SolvanePlateAudioProcessorEditor (SolvanePlateAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~SolvanePlateAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Any page other than 0 is the advanced page.
    void setPage (int page);

    // What a right-click on the page offers: the editor's sizes, the current one ticked.
    juce::PopupMenu sizeMenu();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    struct ControlRow;
    static const ControlRow frontKnobRows[7];
    static const ControlRow levelSliderRows[3];
    static const ControlRow advancedKnobRows[10];

    void initializeControls();
    void setupRotaryControl (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const ControlRow&);
    void setupLinearControl (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const ControlRow&);
    void setupControl (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const ControlRow&);
    void applyTypedEntry (juce::Slider&, juce::Label&, const ControlRow&);
    void setupPresetBox();
    void bindPageParameter();
    void showDecayPicture (const juce::Slider& dragged);
    void updatePageVisibility();

    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    SolvanePlateAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    static constexpr int designWidth = 800, designHeight = 400;
    static constexpr float minimumScale = SavedState::minimumEditorScale, maximumScale = SavedState::maximumEditorScale;
    void showSizeMenu();

    PageContent content;
    DecayPicture decayPicture;

    std::array<juce::Slider, 7> frontKnobs;
    std::array<std::unique_ptr<SliderAttachment>, 7> frontKnobAttachments;
    std::array<juce::Label, 7> frontKnobLabels;

    std::array<juce::Slider, 3> levelSliders;
    std::array<std::unique_ptr<SliderAttachment>, 3> levelSliderAttachments;
    std::array<juce::Label, 3> levelSliderLabels;

    juce::ComboBox presetBox;
    std::unique_ptr<ComboBoxAttachment> presetAttachment;

    std::array<juce::Slider, 10> advancedKnobs;
    std::array<std::unique_ptr<SliderAttachment>, 10> advancedKnobAttachments;
    std::array<juce::Label, 10> advancedKnobLabels;

    juce::Font labelFont;

    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    DotKnobLookAndFeel dotKnobLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;

    TransparentButton pageNavButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;

    // Set when Escape reaches a label's text editor, so that closing it leaves the parameter alone.
    bool entryCancelled = false;

    WhiteComboLAF whiteComboLAF;

    ParameterUndo undo { audioProcessor };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SolvanePlateAudioProcessorEditor)
};
