#pragma once

#include "ParameterUndo.h"
#include "PluginProcessor.h"
#include "SavedState.h"
#include "ui/CompactWhiteComboLAF.h"
#include "ui/DecayPicture.h"
#include "ui/DotKnobLookAndFeel.h"
#include "ui/FolderOpener.h"
#include "ui/HorizontalSliderLookAndFeel.h"
#include "ui/LargeKnobLookAndFeel.h"
#include "ui/OutlineButton.h"
#include "ui/PageContent.h"
#include "ui/PresetBox.h"
#include "ui/TransparentButton.h"
#include "ui/WhiteComboLAF.h"

#include <functional>
#include <memory>
#include <vector>

// The plug-in window: two pictures ("Front" and "Advanced") with the controls of each laid over
// them. The page shown is the "pageNum" parameter, so hosts see, automate and save it. The front
// page also holds the presets, factory and the user's own, the A/B comparison, Freeze and the
// pre-delay's tempo sync; the advanced page holds the gate.
class SolvanePlateAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private juce::KeyListener,
                                         private juce::ChangeListener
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

    // What the button beside the preset box offers: saving, renaming and deleting user presets,
    // their folder, and whether loading one keeps the levels.
    juce::PopupMenu presetMenu();

    // One control's row of the window's layout.
    struct ControlRow;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // A parameter's slider and the label under it, placed by its row of the layout.
    struct Control
    {
        const ControlRow& row;
        juce::Slider slider;
        juce::Label label;
        // What the control sets and shows: its row's parameter, or one standing in for it (the
        // note the pre-delay follows while it is synced to the tempo).
        const ParameterSpec* parameter = nullptr;
        // Where the control goes once the drag in progress ends, so that the drag's gesture ends
        // on the parameter it began on.
        const ParameterSpec* nextParameter = nullptr;
        std::unique_ptr<SliderAttachment> attachment;
    };

    void initializeControls();
    void setupControl (Control&);
    void attach (Control&, const ParameterSpec&);
    Control& controlFor (const char* parameterID);
    void applyTypedEntry (Control&);
    void setupPresetBox();
    void setupPresetMenuButton();
    void setupCompareButtons();
    void setupSwitches();
    void setupNoteMenu();
    void followTempoSync (bool synced);
    void bindPageParameter();

    void showCurrentPreset();
    void listUserPresets();
    void chooseFactoryPreset (int index);
    void loadUserPreset (const juce::String& name);
    void saveUserPreset (const juce::String& name);
    void askToSaveAs();
    void askToRename (const juce::String& name);
    void askToDelete (const juce::String& name);
    void showPresetFolder();

    void playCompareSide (int side);
    void showCompareSide();

    // One dialog at a time, owned here so that it closes with the editor.
    void askForName (const juce::String& title, const juce::String& message, const juce::String& initialName,
                     const juce::String& confirmText, std::function<void (const juce::String&)> onName);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  std::function<void()> onConfirmed);
    void tell (const juce::String& title, const juce::String& message);
    void showDialog (std::unique_ptr<juce::AlertWindow>, std::function<void (int result, juce::AlertWindow&)> onResult);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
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

    PresetBox presetBox { ParameterTable::find ("verbAlgo")->items };
    std::unique_ptr<juce::ParameterAttachment> presetChoiceAttachment;
    OutlineButton presetMenuButton { "presetMenu" };
    OutlineButton compareAButton { "compareA" }, compareBButton { "compareB" }, copySideButton { "copySide" };
    // Each named by the parameter it switches.
    OutlineButton freezeButton { "freeze" }, syncButton { "preDelaySync" }, gateButton { "gateOn" };
    juce::ComboBox noteMenu { "preDelayNote" };
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> switchAttachments;
    std::unique_ptr<juce::ComboBoxParameterAttachment> noteAttachment;
    std::unique_ptr<juce::ParameterAttachment> tempoSyncAttachment;
    FolderOpener folderOpener;
    std::unique_ptr<juce::AlertWindow> dialog;

    const juce::Font labelFont;

    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    DotKnobLookAndFeel dotKnobLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;

    TransparentButton pageNavButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;

    // Set when Escape reaches a label's text editor, so that closing it leaves the parameter alone.
    bool entryCancelled = false;

    // The preset box and its menu: black on white.
    WhiteComboLAF menuLookAndFeel;
    CompactWhiteComboLAF noteMenuLookAndFeel { labelFont.withHeight (15.0f) };

    ParameterUndo undo { audioProcessor };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SolvanePlateAudioProcessorEditor)
};
