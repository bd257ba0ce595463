#include "EditorUnderTest.h"

#include "ui/DotKnobLookAndFeel.h"
#include "ui/HorizontalSliderLookAndFeel.h"
#include "ui/WhiteComboLAF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const auto knobRed = juce::Colour (0xff8e0503);
const auto trackGrey = juce::Colour (0xff8a8a8a);
const auto white = juce::Colours::white;

testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected)
{
    const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 3; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (false) << ", expected "
                                       << expected.toDisplayString (false);
}
} // namespace

TEST (EditorDrawing, KnobsAndLevelSlidersShowTheirValue)
{
    // Editor pixels. The pre-delay knob is 53 x 53 at (251, 241): its dot, 10.6 pixels across,
    // sits 14.2 pixels from the centre (277.5, 267.5), at 1.2 pi (about seven o'clock) for the
    // minimum and 2.8 pi (about five o'clock) for the maximum. The MIX track runs along y 361.5
    // from x 341 to 456.
    const juce::Point<int> preDelayCentre { 277, 267 }, preDelayMinimumDot { 269, 278 },
        preDelayMaximumDot { 285, 278 };
    const juce::Point<int> decayCentre { 400, 221 }, mixTrackMiddle { 426, 361 };

    struct Case
    {
        const char* what;
        const char* id;
        float value;
        juce::Point<int> at;
        juce::Colour expected;
    };
    const Case cases[] = {
        { "pre-delay disc", "preDelay", 100.0f, preDelayCentre, knobRed },
        { "decay disc", "decay", 5.0f, decayCentre, knobRed },
        { "pre-delay dot at its minimum", "preDelay", 0.0f, preDelayMinimumDot, white },
        { "pre-delay maximum spot, knob at its minimum", "preDelay", 0.0f, preDelayMaximumDot, knobRed },
        { "pre-delay dot at its maximum", "preDelay", 250.0f, preDelayMaximumDot, white },
        { "pre-delay minimum spot, knob at its maximum", "preDelay", 250.0f, preDelayMinimumDot, knobRed },
        { "MIX track beyond the thumb", "mix", 0.0f, mixTrackMiddle, trackGrey },
        { "MIX track below the value", "mix", 100.0f, mixTrackMiddle, white },
    };

    EditorUnderTest e;

    for (const auto& c : cases)
    {
        e.setPlainValue (c.id, c.value);
        const auto picture = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (coloursMatch (picture.getPixelAt (c.at.x, c.at.y), c.expected)) << c.what;
    }
}

TEST (EditorDrawing, DotKnobArcsShowOnlyWhenGivenColours)
{
    // A 53 x 53 knob: the arcs lie 7.9 pixels from the centre (26.5, 26.5), 6.6 pixels wide, so
    // the pixel straight above the centre on the arc is (26, 18).
    const auto green = juce::Colour (0xff00ff00), blue = juce::Colour (0xff0000ff);

    struct Case
    {
        const char* what;
        bool coloured, enabled;
        double value;
        juce::Colour expected;
    };
    const Case cases[] = {
        { "own colours: arcs transparent", false, true, 1.0, knobRed },
        { "value arc over the track", true, true, 1.0, green },
        { "track beyond the value", true, true, 0.0, blue },
        { "disabled: no value arc", true, false, 1.0, blue },
    };

    DotKnobLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (0, 0, 53, 53);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);
        knob.setEnabled (c.enabled);

        if (c.coloured)
        {
            knob.setColour (juce::Slider::rotarySliderFillColourId, green);
            knob.setColour (juce::Slider::rotarySliderOutlineColourId, blue);
        }

        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (coloursMatch (picture.getPixelAt (26, 18), c.expected)) << c.what;
        knob.setLookAndFeel (nullptr);
    }
}

TEST (EditorDrawing, LevelSliderTrackIsATwoPixelLineThroughTheMiddle)
{
    // A 145 x 15 level slider draws between x 15 and 130; its track is centred on y 7.5, so pixel
    // row 7 lies wholly inside a 2-pixel line and rows 5 and 9 wholly outside it. Column 72 is
    // clear of the thumb at either end.
    struct Case
    {
        const char* what;
        double value;
        int row;
        juce::Colour expected;
    };
    const Case cases[] = {
        { "value part of the track", 1.0, 7, white },
        { "track beyond the value", 0.0, 7, trackGrey },
        { "above the track", 1.0, 5, juce::Colours::transparentBlack },
        { "below the track", 1.0, 9, juce::Colours::transparentBlack },
    };

    HorizontalSliderLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, 145, 15);
        slider.setRange (0.0, 1.0);
        slider.setValue (c.value);

        const auto pixel = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f).getPixelAt (72, c.row);
        EXPECT_EQ (pixel.getAlpha(), c.expected.getAlpha()) << c.what;
        EXPECT_TRUE (coloursMatch (pixel, c.expected)) << c.what;
        slider.setLookAndFeel (nullptr);
    }
}

namespace
{
// As the web's accessibility guidelines define it, from 1 (none) to 21 (black on white).
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const auto v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace

// Every text of the preset list, the "User" heading and the highlighted item included, reads
// against what lies under it at the guidelines' ordinary level, 4.5 : 1.
TEST (EditorDrawing, ThePresetListsTextsStandOutFromTheirBackgrounds)
{
    const WhiteComboLAF look;
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    const auto highlight = background.overlaidWith (look.findColour (juce::PopupMenu::highlightedBackgroundColourId));

    struct Case
    {
        const char* what;
        juce::Colour text, under;
    };
    const Case cases[] = {
        { "item", look.findColour (juce::PopupMenu::textColourId), background },
        { "heading", look.findColour (juce::PopupMenu::headerTextColourId), background },
        { "highlighted item", look.findColour (juce::PopupMenu::highlightedTextColourId), highlight },
        { "box", look.findColour (juce::ComboBox::textColourId), look.findColour (juce::ComboBox::backgroundColourId) },
    };
    for (const auto& c : cases)
        EXPECT_GE (contrastRatio (c.text, c.under), 4.5) << c.what;
}

// A switch is filled white while its parameter is on and shows the page through it while off;
// the note menu is white while Sync is on and faint while its note does nothing. Leaves pictures
// of both pages with the new controls on.
TEST (EditorDrawing, SwitchesLightWhileOnAndTheNoteMenuIsFaintWhileSyncIsOff)
{
    struct Case
    {
        int page;
        std::vector<const char*> switches;
        const char* pictureName;
    };
    const Case cases[] = {
        { 0, { "freeze", "preDelaySync" }, "editor-front-switches-on-" },
        { 1, { "gateOn" }, "editor-advanced-gate-on-" },
    };

    for (const auto percent : { 100, 200 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.pictureName) + juce::String (percent));
            EditorUnderTest e (c.page, percent);
            const auto scale = (float) percent / 100.0f;
            // Inside the outline at the middle of the left side, where no text or icon is drawn.
            const auto insideLeftSide = [&e, scale] (const juce::Image& picture, const juce::Component& control)
            {
                const auto area = e.windowArea (control);
                return picture.getPixelAt ((int) (area.getX() + 4.0f * scale), (int) area.getCentreY());
            };
            const auto snapshot = [&e] { return e.editor->createComponentSnapshot (e.editor->getLocalBounds()); };

            const auto off = snapshot();
            for (const auto* id : c.switches)
                EXPECT_LT (insideLeftSide (off, e.button (id)).getBrightness(), 0.4f) << id << " off";
            if (c.page == 0)
            {
                const auto faint = insideLeftSide (off, e.noteMenu()).getBrightness();
                EXPECT_GT (faint, 0.3f) << "the note menu still shows";
                EXPECT_LT (faint, 0.7f) << "the note menu is faint";
            }

            for (const auto* id : c.switches)
                e.setPlainValue (id, 1.0f);
            const auto on = snapshot();
            for (const auto* id : c.switches)
                EXPECT_TRUE (coloursMatch (insideLeftSide (on, e.button (id)), white)) << id << " on";
            if (c.page == 0)
            {
                EXPECT_TRUE (coloursMatch (insideLeftSide (on, e.noteMenu()), white)) << "the note menu, Sync on";
            }

            EditorUnderTest::writePicture (on, c.pictureName + juce::String (percent) + ".png");
        }
    }
}
