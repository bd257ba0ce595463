#include "PluginEditor.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace
{
// A rectangle in the pixels of the 1600 x 800 page pictures, which the window shows at half size.
struct DesignRect
{
    float x, y, width, height;
};

// In window pixels, beside whichever half of the page holds the control being dragged.
constexpr int decayPictureWidth = 280, decayPictureHeight = 150, decayPictureTop = 122, decayPictureMargin = 40;

juce::Rectangle<int> toEditorBounds (DesignRect r)
{
    // roundToInt rounds halves to even, so 16.5 becomes 16 and 327.5 becomes 328.
    return { juce::roundToInt (r.x * 0.5f), juce::roundToInt (r.y * 0.5f), juce::roundToInt (r.width * 0.5f),
             juce::roundToInt (r.height * 0.5f) };
}

// In window pixels: each covers its page's caption in the picture with a margin.
juce::Rectangle<int> pageNavBounds (int page)
{
    return page != 0 ? juce::Rectangle<int> (10, 13, 144, 29) : juce::Rectangle<int> (655, 13, 136, 29);
}

juce::Image pagePicture (int page)
{
    return page != 0 ? juce::ImageCache::getFromMemory (BinaryData::advanced_png, BinaryData::advanced_pngSize)
                     : juce::ImageCache::getFromMemory (BinaryData::front_png, BinaryData::front_pngSize);
}

juce::Font createLabelFont()
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                                   (size_t) BinaryData::DMSansRegular_ttfSize);
    auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (18.0f);
    font.setExtraKerningFactor (0.1f);
    return font;
}

const DesignRect presetBoxDesign { 550.0f, 187.8f, 500.0f, 80.0f };

// The menu button at the box's right, as high as the box; the comparison at its left, between the
// box and the FOCUS frame, the copy button under the two sides. The keyboard goes top to bottom,
// then left to right, so the sides lie a little lower than the box to follow it and the menu.
const DesignRect presetMenuDesign { 1062.0f, 187.8f, 64.0f, 80.0f };
const DesignRect compareADesign { 400.0f, 196.0f, 64.0f, 64.0f };
const DesignRect compareBDesign { 472.0f, 196.0f, 64.0f, 64.0f };
const DesignRect copySideDesign { 400.0f, 276.0f, 136.0f, 44.0f };

// Between the labels of the knobs' lower row and the level sliders' strip: the pre-delay's tempo
// sync with its note centred under PreDelay, Freeze under Decay. Their tops are level, so that the
// keyboard goes through them from left to right.
const DesignRect syncDesign { 444.0f, 642.0f, 96.0f, 38.0f };
const DesignRect noteDesign { 548.0f, 642.0f, 120.0f, 38.0f };
const DesignRect freezeDesign { 740.0f, 642.0f, 120.0f, 38.0f };
// In the GATE frame, beside its heading. Its top is the gate sliders' top, so that the keyboard
// reaches it before them.
const DesignRect gateSwitchDesign { 306.0f, 700.0f, 64.0f, 44.0f };

// A note menu whose note does not count (Sync is off) is drawn faintly, as a disabled button is,
// but can still be set ahead.
constexpr float unusedAlpha = 0.4f;

// Three short bars, the usual sign of a menu.
juce::Path menuIcon()
{
    juce::Path icon;
    for (const auto y : { 0.0f, 4.0f, 8.0f })
        icon.addRoundedRectangle (0.0f, y, 12.0f, 2.0f, 1.0f);
    return icon;
}

// The usual power sign: a ring open at the top, a bar through the opening.
juce::Path powerIcon()
{
    juce::Path sign;
    const auto gap = juce::MathConstants<float>::pi / 5.0f;
    sign.addCentredArc (0.0f, 0.0f, 8.0f, 8.0f, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    sign.startNewSubPath (0.0f, -10.0f);
    sign.lineTo (0.0f, -2.0f);
    juce::Path icon;
    juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (icon, sign);
    return icon;
}

const juce::String rightArrow (juce::CharPointer_UTF8 ("\xe2\x86\x92"));

// The value as a label shows it during a drag or in a typed entry: a choice by its item, a number
// with its unit, or "x" for a plain factor.
juce::String shownValue (const ParameterSpec& spec, double value)
{
    if (spec.kind == ParameterKind::choice)
        return spec.items[juce::roundToInt (value)];
    return juce::String (value, 2) + " " + (*spec.unit != 0 ? spec.unit : "x");
}

// Switching sides is its own inverse: switching back stores the sound on its side again and
// recalls the one that played before.
class CompareSideSwitch : public juce::UndoableAction
{
public:
    explicit CompareSideSwitch (SolvanePlateAudioProcessor& p) : processor (p) {}

    bool perform() override
    {
        processor.switchCompareSide();
        return true;
    }

    bool undo() override { return perform(); }

private:
    SolvanePlateAudioProcessor& processor;
};

// A user preset loaded from the box. Undone, the sound and the preset shown before come back;
// redone, the sound as it was loaded, with whatever levels the load kept.
class UserPresetLoad : public juce::UndoableAction
{
public:
    UserPresetLoad (SolvanePlateAudioProcessor& p, UserPreset presetToLoad)
        : processor (p),
          preset (std::move (presetToLoad)),
          soundBefore (ParameterSnapshot::capture (p.valueTreeState)),
          presetBefore (p.currentUserPresetName())
    {}

    bool perform() override
    {
        if (soundLoaded)
            processor.recall (*soundLoaded, preset.name);
        else
        {
            processor.applyUserPreset (preset);
            soundLoaded = ParameterSnapshot::capture (processor.valueTreeState);
        }
        return true;
    }

    bool undo() override
    {
        processor.recall (soundBefore, presetBefore);
        return true;
    }

private:
    SolvanePlateAudioProcessor& processor;
    const UserPreset preset;
    const ParameterSnapshot soundBefore;
    const juce::String presetBefore;
    std::optional<ParameterSnapshot> soundLoaded;
};
} // namespace

// A control's place on its page, its look, and whether dragging it shows the decay picture (for what
// sets the tail's decay against frequency or filters the late sound); its name, range and unit come
// from its parameter. A control inside a frame that names its group has a caption that leaves the
// group's name out. A new control joins the window by its row here.
struct SolvanePlateAudioProcessorEditor::ControlRow
{
    enum Page
    {
        front,
        advanced
    };
    enum Look
    {
        knob,
        largeKnob,
        levelSlider
    };

    const char* parameterID;
    Page page;
    Look look;
    bool showsDecayPicture;
    DesignRect control, label;
    const char* caption = nullptr;

    const ParameterSpec& spec() const { return *ParameterTable::find (parameterID); }
    juce::String labelText() const { return caption != nullptr ? caption : spec().name; }
};

namespace
{
using Row = SolvanePlateAudioProcessorEditor::ControlRow;
constexpr bool tail = true, notTail = false;

// In the order a keyboard moves through them. Each level slider's label is as wide as the slider,
// centred where the picture puts the name, so that the value a drag shows ("-24.00 dB") fits whole.
// The gate's sliders are taller than their track, level with the gate's switch.
// clang-format off
const Row controlRows[] = {
    // parameter         page           look              picture  control: x, y, width, height    label
    { "focusStrength",   Row::front,    Row::knob,        notTail, { 200.8f, 294.5f, 106.8f, 106.8f },    { 154.1f, 412.2f, 200.0f, 33.0f } },
    { "focusRecovery",   Row::front,    Row::knob,        notTail, { 200.8f, 481.4f, 106.8f, 106.8f },    { 154.1f, 599.2f, 200.0f, 33.0f } },
    { "preDelay",        Row::front,    Row::knob,        notTail, { 502.4f, 481.4f, 106.8f, 106.8f },    { 455.8f, 599.2f, 200.0f, 33.0f } },
    { "decay",           Row::front,    Row::largeKnob,   tail,    { 655.0f, 298.3f, 289.9f, 289.9f },    { 700.0f, 599.2f, 200.0f, 33.0f } },
    { "diffusion",       Row::front,    Row::knob,        notTail, { 990.8f, 481.4f, 106.8f, 106.8f },    { 944.2f, 599.2f, 200.0f, 33.0f } },
    { "colorAir",        Row::front,    Row::knob,        notTail, { 1291.8f, 294.5f, 106.8f, 106.8f },   { 1245.2f, 412.2f, 200.0f, 33.0f } },
    { "colorWarmth",     Row::front,    Row::knob,        notTail, { 1291.8f, 481.4f, 106.8f, 106.8f },   { 1245.2f, 599.2f, 200.0f, 33.0f } },
    { "roomSize",        Row::advanced, Row::knob,        tail,    { 201.4f, 267.8f, 106.8f, 106.8f },    { 155.1f, 385.8f, 200.0f, 33.0f } },
    { "width",           Row::advanced, Row::knob,        notTail, { 201.4f, 481.4f, 106.8f, 106.8f },    { 155.1f, 599.2f, 200.0f, 33.0f } },
    { "dampingHiFreq",   Row::advanced, Row::knob,        tail,    { 473.8f, 267.8f, 106.8f, 106.8f },    { 427.6f, 385.8f, 200.0f, 33.0f } },
    { "dampingHiMult",   Row::advanced, Row::knob,        tail,    { 473.8f, 481.4f, 106.8f, 106.8f },    { 427.6f, 599.2f, 200.0f, 33.0f } },
    { "dampingLoFreq",   Row::advanced, Row::knob,        tail,    { 746.6f, 267.8f, 106.8f, 106.8f },    { 700.0f, 385.8f, 200.0f, 33.0f } },
    { "dampingLoMult",   Row::advanced, Row::knob,        tail,    { 746.6f, 481.4f, 106.8f, 106.8f },    { 700.0f, 599.2f, 200.0f, 33.0f } },
    { "modRate",         Row::advanced, Row::knob,        notTail, { 1019.2f, 267.8f, 106.8f, 106.8f },   { 972.4f, 385.8f, 200.0f, 33.0f } },
    { "modDepth",        Row::advanced, Row::knob,        notTail, { 1019.2f, 481.4f, 106.8f, 106.8f },   { 972.4f, 599.2f, 200.0f, 33.0f } },
    { "eqHiCut",         Row::advanced, Row::knob,        tail,    { 1291.8f, 267.8f, 106.8f, 106.8f },   { 1244.9f, 385.8f, 200.0f, 33.0f } },
    { "eqLoCut",         Row::advanced, Row::knob,        tail,    { 1291.8f, 481.4f, 106.8f, 106.8f },   { 1244.9f, 599.2f, 200.0f, 33.0f } },
    { "inputGain",       Row::front,    Row::levelSlider, notTail, { 189.4f, 707.0f, 290.0f, 30.0f },     { 191.65f, 745.4f, 290.0f, 33.0f } },
    { "mix",             Row::front,    Row::levelSlider, notTail, { 652.7f, 707.0f, 290.0f, 30.0f },     { 654.95f, 745.4f, 290.0f, 33.0f } },
    { "outputGain",      Row::front,    Row::levelSlider, notTail, { 1116.1f, 707.0f, 290.0f, 30.0f },    { 1118.35f, 745.4f, 290.0f, 33.0f } },
    { "gateThreshold",   Row::advanced, Row::levelSlider, notTail, { 460.0f, 700.0f, 260.0f, 44.0f },     { 460.0f, 744.0f, 260.0f, 33.0f },    "Threshold" },
    { "gateHold",        Row::advanced, Row::levelSlider, notTail, { 800.0f, 700.0f, 260.0f, 44.0f },     { 800.0f, 744.0f, 260.0f, 33.0f },    "Hold" },
    { "gateRelease",     Row::advanced, Row::levelSlider, notTail, { 1140.0f, 700.0f, 260.0f, 44.0f },    { 1140.0f, 744.0f, 260.0f, 33.0f },   "Release" },
};
// clang-format on
} // namespace

//==============================================================================
SolvanePlateAudioProcessorEditor::SolvanePlateAudioProcessorEditor (SolvanePlateAudioProcessor& processorToEdit,
                                                                    juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      valueTreeState (state),
      labelFont (createLabelFont())
{
    addAndMakeVisible (content);
    content.setPicture (pagePicture (0));
    content.onPopupMenu = [this] { showSizeMenu(); };
    initializeControls();
    // Over every control, which it never takes clicks from.
    content.addChildComponent (decayPicture);
    // Tab moves through the controls in the order of the layout.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // Any size from 75 % to 200 % of the design, its proportions kept; the corner resizes it, and
    // the size is kept with the project. Setting the limits resizes the editor, so the stored size
    // is read first.
    const auto scale = juce::jlimit (minimumScale, maximumScale, audioProcessor.getEditorScale());
    setResizable (true, true);
    setResizeLimits (juce::roundToInt (designWidth * minimumScale), juce::roundToInt (designHeight * minimumScale),
                     juce::roundToInt (designWidth * maximumScale), juce::roundToInt (designHeight * maximumScale));
    getConstrainer()->setFixedAspectRatio ((double) designWidth / designHeight);
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));

    audioProcessor.sessionChanged.addChangeListener (this);
}

SolvanePlateAudioProcessorEditor::~SolvanePlateAudioProcessorEditor()
{
    audioProcessor.sessionChanged.removeChangeListener (this);

    // The look-and-feels are members declared after the controls, so they die first.
    presetBox.setLookAndFeel (nullptr);
    noteMenu.setLookAndFeel (nullptr);

    for (auto& control : controls)
        control->slider.setLookAndFeel (nullptr);
}

//==============================================================================
void SolvanePlateAudioProcessorEditor::initializeControls()
{
    for (const auto& row : controlRows)
    {
        auto& control = *controls.emplace_back (new Control { row, {}, {}, nullptr, nullptr, {} });
        auto& slider = control.slider;
        if (row.look == Row::levelSlider)
        {
            slider.setLookAndFeel (&horizontalSliderLookAndFeel);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
        }
        else
        {
            if (row.look == Row::largeKnob)
                slider.setLookAndFeel (&largeKnobLookAndFeel);
            else
                slider.setLookAndFeel (&dotKnobLookAndFeel);
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setPopupDisplayEnabled (false, false, this);
        }
        setupControl (control);
    }

    setupPresetBox();
    setupPresetMenuButton();
    setupCompareButtons();
    setupSwitches();
    setupNoteMenu();
    bindPageParameter();
}

// The label under a control shows its name, shows the value while the control is dragged, and
// takes a typed value.
void SolvanePlateAudioProcessorEditor::setupControl (Control& control)
{
    auto& slider = control.slider;
    auto& label = control.label;
    const auto& row = control.row;
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setName (row.parameterID);
    content.addAndMakeVisible (slider);

    label.setName (juce::String (row.parameterID) + "Label");
    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true, true, false);
    label.setText (row.labelText(), juce::dontSendNotification);
    content.addAndMakeVisible (label);

    // Only a drag shows the value: host automation and presets must not overwrite the name.
    slider.onValueChange = [&slider, &label, &control]
    {
        if (slider.isMouseButtonDown())
            label.setText (shownValue (*control.parameter, slider.getValue()), juce::dontSendNotification);
    };

    // The attachment has ended the drag's gesture before this is called, so the control may move
    // to the parameter that waited for the drag to end.
    const auto endDrag = [this, &label, &control]
    {
        label.setText (control.row.labelText(), juce::dontSendNotification);
        if (control.nextParameter != nullptr)
            attach (control, *control.nextParameter);
    };
    slider.onDragEnd = endDrag;

    if (row.showsDecayPicture)
    {
        slider.onDragStart = [this, &slider] { showDecayPicture (slider); };
        slider.onValueChange = [this, &slider, &label, &control]
        {
            if (! slider.isMouseButtonDown())
                return;
            label.setText (shownValue (*control.parameter, slider.getValue()), juce::dontSendNotification);
            showDecayPicture (slider);
        };
        slider.onDragEnd = [this, endDrag]
        {
            endDrag();
            decayPicture.release();
        };
    }

    label.onEditorShow = [this, &slider, &label, &control]
    {
        entryCancelled = false;

        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setText (shownValue (*control.parameter, slider.getValue()), false);
            editor->selectAll();
            editor->addKeyListener (this);
        }
    };

    label.onEditorHide = [this, &control]
    {
        if (! std::exchange (entryCancelled, false))
            applyTypedEntry (control);
    };

    attach (control, row.spec());
}

void SolvanePlateAudioProcessorEditor::attach (Control& control, const ParameterSpec& spec)
{
    // Back to the parameter a drag is still on: nothing waits for its end any more.
    if (control.parameter == &spec)
    {
        control.nextParameter = nullptr;
        return;
    }

    if (control.slider.isMouseButtonDown())
    {
        control.nextParameter = &spec;
        return;
    }

    control.nextParameter = nullptr;
    control.attachment.reset();
    control.parameter = &spec;
    // A screen reader announces the control by the name of the parameter it sets and reads its
    // value as the parameter's text has it, with the unit.
    control.slider.setTitle (spec.name);
    // It takes over the slider's range, value text and double-click default from the parameter.
    control.attachment = std::make_unique<SliderAttachment> (valueTreeState, spec.id, control.slider);
}

SolvanePlateAudioProcessorEditor::Control& SolvanePlateAudioProcessorEditor::controlFor (const char* parameterID)
{
    const auto found = std::find_if (controls.begin(), controls.end(),
                                     [parameterID] (const auto& control)
                                     { return juce::String (control->row.parameterID) == parameterID; });
    jassert (found != controls.end());
    return **found;
}

// Typed text is read as hosts read it, with or without its unit and with "k" for thousands; it is
// never rejected: no number reads as 0, and the result is clamped.
void SolvanePlateAudioProcessorEditor::applyTypedEntry (Control& control)
{
    const auto& spec = *control.parameter;
    auto& label = control.label;
    const auto typed = ParameterTable::valueOf (spec, label.getText());
    const auto value = juce::jlimit (spec.minimum, spec.maximum, typed);

    if (auto* parameter = valueTreeState.getParameter (spec.id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    control.slider.setValue (value, juce::dontSendNotification);

    // Deferred so that the typed text stays visible for a moment before the name comes back.
    juce::MessageManager::callAsync (
        [safeLabel = juce::Component::SafePointer<juce::Label> (&label), name = control.row.labelText()]
        {
            if (safeLabel != nullptr)
                safeLabel->setText (name, juce::dontSendNotification);
        });
}

// Ctrl+Z and Ctrl+Shift+Z (Cmd on macOS) undo and redo what was changed here; keys a control
// does not use reach the editor.
juce::PopupMenu SolvanePlateAudioProcessorEditor::sizeMenu()
{
    juce::PopupMenu menu;
    const auto current = juce::roundToInt (100.0f * (float) getWidth() / (float) designWidth);
    for (const int percent : { 75, 100, 125, 150, 200 })
        menu.addItem (juce::String (percent) + " %", true, percent == current,
                      [this, percent] { setSize (designWidth * percent / 100, designHeight * percent / 100); });
    return menu;
}

void SolvanePlateAudioProcessorEditor::showSizeMenu()
{
    sizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

bool SolvanePlateAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    if (key == juce::KeyPress ('z', command, 0))
        undo.undo();
    else if (key == juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0))
        undo.redo();
    else
        return false;

    // A step may have brought back a user preset or the other side, which the processor would
    // announce only later.
    showCurrentPreset();
    showCompareSide();
    return true;
}

bool SolvanePlateAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Key listeners hear a key before the text editor itself, so this runs before the label
    // closes its editor on Escape. The key is left to the editor.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        entryCancelled = true;

    return false;
}

void SolvanePlateAudioProcessorEditor::setupPresetBox()
{
    presetBox.setJustificationType (juce::Justification::centred);
    // A combo box announces its chosen item as its title; what it chooses goes with it.
    presetBox.setDescription (valueTreeState.getParameter ("verbAlgo")->getName (100));
    presetBox.setLookAndFeel (&menuLookAndFeel);
    content.addAndMakeVisible (presetBox);

    presetBox.onFactoryPresetChosen = [this] (int index) { chooseFactoryPreset (index); };
    presetBox.onUserPresetChosen = [this] (const juce::String& name) { loadUserPreset (name); };
    presetBox.beforePopup = [this] { listUserPresets(); };

    // A user preset is no choice of "verbAlgo", so the box follows both the parameter and the
    // preset the processor shows. A new choice of "verbAlgo" puts a factory preset in place of any
    // user preset; the processor learns of it only after this hears of it. A user preset recalled
    // sets "verbAlgo" too, and is shown once its name follows.
    presetChoiceAttachment = std::make_unique<juce::ParameterAttachment> (
        *valueTreeState.getParameter ("verbAlgo"),
        [this] (float index) { presetBox.showFactoryPreset (juce::roundToInt (index)); }, nullptr);
    listUserPresets();
    showCurrentPreset();
}

void SolvanePlateAudioProcessorEditor::setupPresetMenuButton()
{
    presetMenuButton.setIcon (menuIcon());
    presetMenuButton.setTitle ("Preset menu");
    presetMenuButton.setDescription ("Save, rename or delete your own presets, show their folder, and choose "
                                     "whether loading one keeps MIX, IN and OUT");
    content.addAndMakeVisible (presetMenuButton);

    presetMenuButton.onClick = [this]
    {
        auto menu = presetMenu();
        menu.setLookAndFeel (&menuLookAndFeel);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetMenuButton));
    };

    folderOpener.onFailure = [this] (const juce::String& message) { tell ("Show Folder", message); };
}

void SolvanePlateAudioProcessorEditor::setupCompareButtons()
{
    const auto sideFont = labelFont.withHeight (16.0f);
    compareAButton.setButtonText ("A");
    compareBButton.setButtonText ("B");
    compareAButton.setTitle ("Sound A");
    compareBButton.setTitle ("Sound B");

    for (auto* side : { &compareAButton, &compareBButton })
    {
        side->setFont (sideFont);
        // Checked while its sound plays; a click plays it, keeping the sound that played on its
        // own side.
        side->setToggleable (true);
        side->setDescription ("A/B comparison: plays this sound; the one playing now stays on its side");
        content.addAndMakeVisible (*side);
    }

    // A screen reader's toggle flips the state before it calls onClick as a click does; either way
    // the buttons then show the side the processor plays.
    compareAButton.onClick = [this] { playCompareSide (0); };
    compareBButton.onClick = [this] { playCompareSide (1); };

    copySideButton.setFont (labelFont.withHeight (13.0f));
    copySideButton.setDescription ("A/B comparison: the other side gets the sound playing now");
    content.addAndMakeVisible (copySideButton);
    copySideButton.onClick = [this] { audioProcessor.copyToOtherSide(); };

    showCompareSide();
}

// Each switch is lit while its parameter is on; a click is one gesture, so one undo step.
void SolvanePlateAudioProcessorEditor::setupSwitches()
{
    freezeButton.setButtonText ("Freeze");
    freezeButton.setDescription ("Holds the tail at its level; no new sound enters the plate");
    syncButton.setButtonText ("Sync");
    syncButton.setDescription ("PreDelay follows the host's tempo as the note beside it");
    gateButton.setIcon (powerIcon());
    gateButton.setDescription ("The reverb closes after the input stays below the threshold");

    for (auto* button : { &freezeButton, &syncButton, &gateButton })
    {
        auto& parameter = *valueTreeState.getParameter (button->getName());
        button->setFont (labelFont.withHeight (15.0f));
        button->setClickingTogglesState (true);
        button->setTitle (parameter.getName (100));
        content.addAndMakeVisible (*button);
        switchAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (parameter, *button));
    }

    tempoSyncAttachment = std::make_unique<juce::ParameterAttachment> (
        *valueTreeState.getParameter ("preDelaySync"), [this] (float on) { followTempoSync (on >= 0.5f); }, nullptr);
    tempoSyncAttachment->sendInitialUpdate();
}

void SolvanePlateAudioProcessorEditor::setupNoteMenu()
{
    const auto& spec = *ParameterTable::find (noteMenu.getName());
    noteMenu.addItemList (spec.items, 1);
    noteMenu.setJustificationType (juce::Justification::centred);
    // A combo box announces its chosen item as its title; what it chooses goes with it.
    noteMenu.setDescription (spec.name);
    noteMenu.setLookAndFeel (&noteMenuLookAndFeel);
    content.addAndMakeVisible (noteMenu);
    noteAttachment =
        std::make_unique<juce::ComboBoxParameterAttachment> (*valueTreeState.getParameter (spec.id), noteMenu);
}

// While the pre-delay follows the tempo its time in ms does nothing, so the PreDelay knob sets
// and shows the note instead, as turning it should change what is heard; the time waits,
// unchanged, for Sync to go off. The note menu beside Sync is lit while its note counts.
void SolvanePlateAudioProcessorEditor::followTempoSync (bool synced)
{
    attach (controlFor ("preDelay"), *ParameterTable::find (synced ? "preDelayNote" : "preDelay"));
    noteMenu.setAlpha (synced ? 1.0f : unusedAlpha);
}

// The factory preset "verbAlgo" holds already is chosen again only from under a user preset: its
// values are written again, inside a gesture on "verbAlgo" so that it is one step, as any other
// choice is.
void SolvanePlateAudioProcessorEditor::chooseFactoryPreset (int index)
{
    if (index == audioProcessor.getCurrentProgram())
    {
        auto& presetChoice = *valueTreeState.getParameter ("verbAlgo");
        presetChoice.beginChangeGesture();
        audioProcessor.loadPreset (index);
        presetChoice.endChangeGesture();
    }
    else
        presetChoiceAttachment->setValueAsCompleteGesture ((float) index);

    showCurrentPreset();
}

void SolvanePlateAudioProcessorEditor::loadUserPreset (const juce::String& name)
{
    UserPreset preset;
    if (const auto result = audioProcessor.userPresets().load (name, preset); result.failed())
    {
        tell ("Could not load", result.getErrorMessage());
        listUserPresets();
        return;
    }

    undo.perform (std::make_unique<UserPresetLoad> (audioProcessor, std::move (preset)));
    showCurrentPreset();
}

void SolvanePlateAudioProcessorEditor::listUserPresets()
{
    presetBox.listUserPresets (audioProcessor.userPresets().entries());
}

void SolvanePlateAudioProcessorEditor::showCurrentPreset()
{
    const auto userPreset = audioProcessor.currentUserPresetName();
    if (userPreset.isEmpty())
    {
        presetBox.showFactoryPreset (audioProcessor.getCurrentProgram());
        return;
    }

    // It may be new to the list: saved just now, here or in another instance. The library reads
    // the folder again only when it has changed.
    listUserPresets();
    presetBox.showUserPreset (userPreset);
}

juce::PopupMenu SolvanePlateAudioProcessorEditor::presetMenu()
{
    const auto current = audioProcessor.currentUserPresetName();
    const auto inFolder = current.isNotEmpty() && audioProcessor.userPresets().find (current) != nullptr;

    juce::PopupMenu menu;
    // Saving over a preset whose file has gone makes it again.
    menu.addItem ("Save", current.isNotEmpty(), false, [this, current] { saveUserPreset (current); });
    menu.addItem ("Save As...", [this] { askToSaveAs(); });
    menu.addItem ("Rename...", inFolder, false, [this, current] { askToRename (current); });
    menu.addItem ("Delete...", inFolder, false, [this, current] { askToDelete (current); });
    menu.addSeparator();
    menu.addItem ("Show Folder", [this] { showPresetFolder(); });
    menu.addSeparator();
    menu.addItem ("Keep MIX, IN and OUT", true, audioProcessor.keepsMix(),
                  [this] { audioProcessor.setKeepsMix (! audioProcessor.keepsMix()); });
    return menu;
}

void SolvanePlateAudioProcessorEditor::saveUserPreset (const juce::String& name)
{
    if (const auto result = audioProcessor.saveUserPreset (name); result.failed())
        tell ("Could not save", result.getErrorMessage());
    showCurrentPreset();
}

void SolvanePlateAudioProcessorEditor::askToSaveAs()
{
    askForName ("Save As", "A name for the sound as it is now:", audioProcessor.currentUserPresetName(), "Save",
                [this] (const juce::String& name)
                {
                    const auto* existing = audioProcessor.userPresets().find (name);
                    if (existing == nullptr || ! existing->isUsable())
                    {
                        saveUserPreset (name);
                        return;
                    }
                    confirm ("Replace", "There is a preset named \"" + name + "\" already. Replace it?", "Replace",
                             [this, name] { saveUserPreset (name); });
                });
}

void SolvanePlateAudioProcessorEditor::askToRename (const juce::String& name)
{
    askForName ("Rename", "A new name for \"" + name + "\":", name, "Rename",
                [this, name] (const juce::String& newName)
                {
                    if (const auto result = audioProcessor.renameUserPreset (name, newName); result.failed())
                        tell ("Could not rename", result.getErrorMessage());
                    listUserPresets();
                    showCurrentPreset();
                });
}

void SolvanePlateAudioProcessorEditor::askToDelete (const juce::String& name)
{
    confirm ("Delete", "Delete the preset \"" + name + "\"? The sound playing stays as it is.", "Delete",
             [this, name]
             {
                 if (const auto result = audioProcessor.userPresets().remove (name); result.failed())
                     tell ("Could not delete", result.getErrorMessage());
                 listUserPresets();
                 showCurrentPreset();
             });
}

void SolvanePlateAudioProcessorEditor::showPresetFolder()
{
    if (const auto result = folderOpener.open (audioProcessor.userPresets().folder()); result.failed())
        tell ("Show Folder", result.getErrorMessage());
}

void SolvanePlateAudioProcessorEditor::askForName (const juce::String& title, const juce::String& message,
                                                   const juce::String& initialName, const juce::String& confirmText,
                                                   std::function<void (const juce::String&)> onName)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", initialName);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto& nameEditor = *window->getTextEditor ("name");
    showDialog (std::move (window),
                [onName = std::move (onName)] (int result, juce::AlertWindow& answered)
                {
                    if (result == 1)
                        onName (answered.getTextEditorContents ("name").trim());
                });

    // Typing starts at once, over the name offered.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void SolvanePlateAudioProcessorEditor::confirm (const juce::String& title, const juce::String& message,
                                                const juce::String& confirmText, std::function<void()> onConfirmed)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showDialog (std::move (window),
                [onConfirmed = std::move (onConfirmed)] (int result, juce::AlertWindow&)
                {
                    if (result == 1)
                        onConfirmed();
                });
}

void SolvanePlateAudioProcessorEditor::tell (const juce::String& title, const juce::String& message)
{
    // The library words its reasons to follow a colon; alone they read as a sentence.
    auto sentence = message.substring (0, 1).toUpperCase() + message.substring (1);
    if (! juce::String (".!?").containsChar (sentence.getLastCharacter()))
        sentence << '.';
    auto window = std::make_unique<juce::AlertWindow> (title, sentence, juce::MessageBoxIconType::WarningIcon, this);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
    showDialog (std::move (window), [] (int, juce::AlertWindow&) {});
}

void SolvanePlateAudioProcessorEditor::showDialog (std::unique_ptr<juce::AlertWindow> window,
                                                   std::function<void (int result, juce::AlertWindow&)> onResult)
{
    // A dialog replaced by another, or closed with the editor, goes unanswered.
    dialog = std::move (window);
    auto answer = [safeThis = juce::Component::SafePointer (this), shown = dialog.get(),
                   onResult = std::move (onResult)] (int result)
    {
        if (safeThis == nullptr || safeThis->dialog.get() != shown)
            return;
        // Kept until the answer is acted on, which may open the next dialog.
        const auto answered = std::move (safeThis->dialog);
        onResult (result, *answered);
        // Hosts that embed the window (jalv's GTK window, for one) do not always redraw what the
        // dialog covered once it has gone.
        safeThis->repaint();
    };
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answer)), false);
}

void SolvanePlateAudioProcessorEditor::playCompareSide (int side)
{
    if (audioProcessor.compareSide() != side)
        undo.perform (std::make_unique<CompareSideSwitch> (audioProcessor));
    showCompareSide();
    showCurrentPreset();
}

void SolvanePlateAudioProcessorEditor::showCompareSide()
{
    const auto side = audioProcessor.compareSide();
    compareAButton.setToggleState (side == 0, juce::dontSendNotification);
    compareBButton.setToggleState (side == 1, juce::dontSendNotification);

    const juce::String playing (side == 0 ? "A" : "B"), other (side == 0 ? "B" : "A");
    copySideButton.setButtonText (playing + rightArrow + other);
    copySideButton.setTitle ("Copy " + playing + " to " + other);
}

void SolvanePlateAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showCurrentPreset();
    showCompareSide();
}

void SolvanePlateAudioProcessorEditor::showDecayPicture (const juce::Slider& dragged)
{
    const auto settings = audioProcessor.currentSettings();
    const auto rate = audioProcessor.getSampleRate() > 0.0 ? audioProcessor.getSampleRate() : 48000.0;

    std::array<float, DecayPicture::numPoints> decaySeconds {}, gainDb {};
    for (int i = 0; i < DecayPicture::numPoints; ++i)
    {
        const auto hz = DecayPicture::frequencyAt (i);
        // A frozen tail holds its level: it never decays, whatever the decay is set to.
        decaySeconds[(size_t) i] = settings.freeze ? std::numeric_limits<float>::infinity()
                                                   : (float) PlateChain::reverbTimeAt (settings, hz, rate);
        gainDb[(size_t) i] = juce::Decibels::gainToDecibels ((float) PlateChain::lateGainAt (settings, hz, rate));
    }

    const auto onLeftHalf = dragged.getBounds().getCentreX() < designWidth / 2;
    decayPicture.setBounds (onLeftHalf ? designWidth - decayPictureMargin - decayPictureWidth : decayPictureMargin,
                            decayPictureTop, decayPictureWidth, decayPictureHeight);
    decayPicture.show (decaySeconds, gainDb);
}

void SolvanePlateAudioProcessorEditor::bindPageParameter()
{
    content.addAndMakeVisible (pageNavButton);
    pageNavButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pageNavButton.setAlwaysOnTop (true);
    pageNavButton.setWantsKeyboardFocus (true);

    auto& pageParameter = *valueTreeState.getParameter ("pageNum");

    pageAttachment = std::make_unique<juce::ParameterAttachment> (
        pageParameter, [this] (float page) { setPage ((int) page); }, nullptr);

    currentPage = (int) pageParameter.getValue();
    setPage (currentPage);

    // The click only changes the parameter; the page follows through the attachment, exactly as
    // it does for host automation or a restored state.
    pageNavButton.onClick = [&pageParameter]
    {
        const auto shownPage = std::lround (pageParameter.getValue());
        const auto otherPage = shownPage ^ 1;

        pageParameter.beginChangeGesture();
        pageParameter.setValueNotifyingHost (pageParameter.convertTo0to1 ((float) otherPage));
        pageParameter.endChangeGesture();
    };
}

//==============================================================================
void SolvanePlateAudioProcessorEditor::setPage (int page)
{
    currentPage = page;
    pageNavButton.setBounds (pageNavBounds (page));
    // The button leads to the other page, whose caption it covers in the picture.
    pageNavButton.setTitle (page != 0 ? "Front" : "Advanced");
    updatePageVisibility();
    content.setPicture (pagePicture (page));
    repaint();
}

void SolvanePlateAudioProcessorEditor::updatePageVisibility()
{
    const auto front = currentPage == 0;

    for (auto& control : controls)
    {
        const auto shown = (control->row.page == Row::front) == front;
        control->slider.setVisible (shown);
        control->label.setVisible (shown);
    }

    const std::initializer_list<juce::Component*> frontOnly { &presetBox,      &presetMenuButton, &compareAButton,
                                                              &compareBButton, &copySideButton,   &syncButton,
                                                              &noteMenu,       &freezeButton };
    for (auto* component : frontOnly)
        component->setVisible (front);
    gateButton.setVisible (! front);
}

void SolvanePlateAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void SolvanePlateAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) designWidth;
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));
    audioProcessor.setEditorScale (scale);

    for (auto& control : controls)
    {
        control->slider.setBounds (toEditorBounds (control->row.control));
        control->label.setBounds (toEditorBounds (control->row.label));
    }

    presetBox.setBounds (toEditorBounds (presetBoxDesign));
    presetMenuButton.setBounds (toEditorBounds (presetMenuDesign));
    compareAButton.setBounds (toEditorBounds (compareADesign));
    compareBButton.setBounds (toEditorBounds (compareBDesign));
    copySideButton.setBounds (toEditorBounds (copySideDesign));
    syncButton.setBounds (toEditorBounds (syncDesign));
    noteMenu.setBounds (toEditorBounds (noteDesign));
    freezeButton.setBounds (toEditorBounds (freezeDesign));
    gateButton.setBounds (toEditorBounds (gateSwitchDesign));
    pageNavButton.setBounds (pageNavBounds (currentPage));
}
