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

#include <memory>
#include <vector>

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

    // One control's row of the window's layout.
    struct ControlRow;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // A parameter's slider and the label under it, placed by its row of the layout.
    struct Control
    {
        const ControlRow& row;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<SliderAttachment> attachment;
    };

    void initializeControls();
    void setupControl (Control&);
    void applyTypedEntry (Control&);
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

    std::vector<std::unique_ptr<Control>> controls;

    juce::ComboBox presetBox;
    std::unique_ptr<ComboBoxAttachment> presetAttachment;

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
