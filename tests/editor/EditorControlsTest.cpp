#include "EditorUnderTest.h"
#include "HeadlessWindow.h"
#include "ParameterEventCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace
{
// Where the page has a component's centre in the 100 % window.
juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getBounds().getCentre().toFloat();
}
} // namespace

TEST (EditorTypedEntry, SetsTheClampedNumberAsOneGestureAndEscapeCancels)
{
    struct Case
    {
        const char* id;
        const char* name;
        float before;
        const char* typed;
        int key;
        float expected;
    };
    const Case cases[] = {
        { "preDelay", "PreDelay", 40.0f, "250ms", juce::KeyPress::returnKey, 250.0f },
        { "preDelay", "PreDelay", 40.0f, "300", juce::KeyPress::returnKey, 250.0f },
        { "preDelay", "PreDelay", 40.0f, "-5", juce::KeyPress::returnKey, 0.0f },
        { "preDelay", "PreDelay", 40.0f, "lots", juce::KeyPress::returnKey, 0.0f },
        { "eqHiCut", "HiCut", 8000.0f, "12k", juce::KeyPress::returnKey, 12000.0f },
        { "eqHiCut", "HiCut", 8000.0f, "4.5 kHz", juce::KeyPress::returnKey, 4500.0f },
        { "decay", "Decay", 4.0f, "150 ms", juce::KeyPress::returnKey, 0.15f },
        { "outputGain", "OUT", 0.0f, "-3 dB", juce::KeyPress::returnKey, -3.0f },
        { "inputGain", "IN", 3.0f, "-30", juce::KeyPress::returnKey, -24.0f },
        { "dampingHiMult", "Mult", 0.25f, "7", juce::KeyPress::returnKey, 1.0f },
        { "decay", "Decay", 4.0f, "2.5", juce::KeyPress::returnKey, 2.5f },
        { "decay", "Decay", 4.0f, "9", juce::KeyPress::escapeKey, 4.0f },
        { "mix", "MIX", 30.0f, "", juce::KeyPress::escapeKey, 30.0f },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\""
                          + (c.key == juce::KeyPress::escapeKey ? " Escape" : "") + ", " + juce::String (percent)
                          + " %");
            EditorUnderTest e (EditorUnderTest::pageOf (c.id), percent);
            e.setPlainValue (c.id, c.before);
            HeadlessWindow window (*e.editor);
            ParameterEventCounter events (e.parameter (c.id));
            auto& label = e.label (c.id);

            window.click (e.onWindow (centreOf (label)));

            auto* textEditor = label.getCurrentTextEditor();
            ASSERT_NE (textEditor, nullptr);
            const auto unit = e.parameter (c.id).getLabel();
            const auto shown = juce::String (e.slider (c.id).getValue(), 2) + " " + (unit.isEmpty() ? "x" : unit);
            EXPECT_EQ (textEditor->getText(), shown);
            EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, shown.length()));

            window.type (c.typed);
            window.pressKey (c.key);

            const auto applied = c.key == juce::KeyPress::returnKey;
            EXPECT_FALSE (label.isBeingEdited());
            EXPECT_FLOAT_EQ (e.plainValue (c.id), c.expected);
            EXPECT_FLOAT_EQ ((float) e.slider (c.id).getValue(), c.expected);
            EXPECT_EQ (events.valueChanges, applied ? 1 : 0);
            EXPECT_EQ (events.gestureBegins, applied ? 1 : 0);
            EXPECT_EQ (events.gestureEnds, applied ? 1 : 0);
            EXPECT_EQ (label.getText(), c.name);
        }
    }
}

TEST (EditorDrag, LabelShowsTheValueWhileDraggingAndTheNameAfterRelease)
{
    // Positions are relative to the control, in the pixels of the 100 % window; at other sizes the
    // drag covers the same part of the page. Knobs take 250 pixels of vertical travel for their
    // whole range; a level slider's track runs from x 15 to x 130 and its thumb follows the mouse.
    struct Case
    {
        const char* id;
        const char* name;
        float before;
        juce::Point<float> from, to;
        const char* shown;
        float after;
    };
    const Case cases[] = {
        { "decay", "Decay", 0.1f, { 72.5f, 72.5f }, { 72.5f, 72.5f - 250.0f * 1.4f / 11.9f }, "1.50 s", 1.5f },
        { "decay", "Decay", 5.0f, { 72.5f, 72.5f }, { 72.5f, -300.0f }, "12.00 s", 12.0f },
        { "roomSize", "Space Size", 50.0f, { 26.5f, 26.5f }, { 26.5f, 400.0f }, "0.00 %", 0.0f },
        { "mix", "MIX", 100.0f, { 100.0f, 7.5f }, { 72.5f, 7.5f }, "50.00 %", 50.0f },
        { "inputGain", "IN", 0.0f, { 72.5f, 7.5f }, { 5.0f, 7.5f }, "-24.00 dB", -24.0f },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " to " + c.shown + ", " + juce::String (percent) + " %");
            EditorUnderTest e (EditorUnderTest::pageOf (c.id), percent);
            e.setPlainValue (c.id, c.before);
            HeadlessWindow window (*e.editor);
            ParameterEventCounter events (e.parameter (c.id));
            const auto origin = e.slider (c.id).getPosition().toFloat();
            auto& label = e.label (c.id);

            window.press (e.onWindow (origin + c.from));
            window.dragTo (e.onWindow (origin + c.to));
            EXPECT_EQ (label.getText(), c.shown);

            window.release();
            EXPECT_EQ (label.getText(), c.name);
            EXPECT_NEAR (e.plainValue (c.id), c.after, 1.0e-3f);
            EXPECT_EQ (events.gestureBegins, 1);
            EXPECT_EQ (events.gestureEnds, 1);
        }
    }
}

TEST (EditorDrag, HostAutomationMovesTheControlButLeavesItsName)
{
    struct Case
    {
        const char* id;
        const char* name;
        float value;
    };
    const Case cases[] = {
        { "mix", "MIX", 25.0f },
        { "decay", "Decay", 7.0f },
        { "outputGain", "OUT", -6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EditorUnderTest e;
        HeadlessWindow window (*e.editor);

        // Automation arrives on the host's own thread.
        std::thread host ([&] { e.setPlainValue (c.id, c.value); });
        host.join();
        HeadlessWindow::dispatchPendingMessages();

        EXPECT_FLOAT_EQ ((float) e.slider (c.id).getValue(), c.value);
        EXPECT_EQ (e.label (c.id).getText(), c.name);
    }
}

TEST (EditorDoubleClick, ReturnsEveryControlToItsParametersDefault)
{
    {
        EditorUnderTest e;
        auto allControls = EditorUnderTest::frontControls;
        allControls.addArray (EditorUnderTest::advancedControls);

        for (const auto& id : allControls)
        {
            auto& p = e.parameter (id);
            EXPECT_TRUE (e.slider (id).isDoubleClickReturnEnabled()) << id;
            EXPECT_FLOAT_EQ ((float) e.slider (id).getDoubleClickReturnValue(), p.convertFrom0to1 (p.getDefaultValue()))
                << id;
        }
    }

    struct Case
    {
        const char* id;
        const char* name;
        float before, expected;
    };
    const Case cases[] = {
        { "decay", "Decay", 5.0f, 1.5f },
        { "mix", "MIX", 30.0f, 100.0f },
        { "dampingHiMult", "Mult", 0.9f, 0.5f },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + ", " + juce::String (percent) + " %");
            EditorUnderTest e (EditorUnderTest::pageOf (c.id), percent);
            e.setPlainValue (c.id, c.before);
            HeadlessWindow window (*e.editor);

            window.doubleClick (e.onWindow (centreOf (e.slider (c.id))));

            EXPECT_FLOAT_EQ (e.plainValue (c.id), c.expected);
            EXPECT_EQ (e.label (c.id).getText(), c.name);
        }
    }
}

TEST (EditorPresetBox, ListsThePresetsAndSelectsThemThroughVerbAlgo)
{
    EditorUnderTest e;
    auto& box = e.presetBox();
    const auto& presetNames = dynamic_cast<juce::AudioParameterChoice&> (e.parameter ("verbAlgo")).choices;

    ASSERT_EQ (box.getNumItems(), 27);

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), presetNames[i]);
    }

    ParameterEventCounter events (e.parameter ("verbAlgo"));
    box.setSelectedId (8);
    HeadlessWindow::dispatchPendingMessages();

    EXPECT_EQ (e.parameter ("verbAlgo").getCurrentValueAsText(), "Dark Plate M");
    EXPECT_EQ (events.gestureBegins, 1);
    EXPECT_EQ (events.gestureEnds, 1);

    for (const auto* id : { "decay", "preDelay", "diffusion", "mix" })
        EXPECT_FLOAT_EQ ((float) e.slider (id).getValue(), e.plainValue (id)) << id;

    e.setPlainValue ("verbAlgo", 20.0f);
    EXPECT_EQ (box.getSelectedId(), 21);
    EXPECT_EQ (box.getText(), "Vocal Plate L");
}

// Every control's label names the parameter the control is attached to; inside the GATE frame,
// whose heading says the rest, it leaves out "Gate".
TEST (EditorLabels, EachControlIsLabelledWithItsParametersName)
{
    EditorUnderTest e;
    auto controls = EditorUnderTest::frontControls;
    controls.addArray (EditorUnderTest::advancedControls);
    for (const auto& id : controls)
    {
        const auto inGateFrame = id.startsWith ("gate");
        EXPECT_EQ ((inGateFrame ? "Gate " : "") + e.label (id).getText(), e.parameter (id).getName (100)) << id;
    }
}

namespace
{
// The bounds of what is drawn in an image: its pixels at least half opaque.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 128)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

struct TextInk
{
    juce::Rectangle<int> painted, whole;
};

// The ink of a label's text as the label paints it at the given scale, and the ink of the same
// text in the same font with room to spare: alike when the whole text shows at its full size,
// narrower when it was squeezed or cut short, lower when its top or bottom was clipped.
TextInk textInk (juce::Label& label, float scale)
{
    const auto font = label.getFont();
    const auto height = font.getHeight();
    juce::Image roomy (juce::Image::ARGB,
                       juce::roundToInt (scale * (font.getStringWidthFloat (label.getText()) + 2.0f * height)),
                       juce::roundToInt (scale * 3.0f * height), true);
    {
        juce::Graphics g (roomy);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (label.getText(), juce::roundToInt (height), juce::roundToInt (2.0f * height));
    }
    return { inkBounds (label.createComponentSnapshot (label.getLocalBounds(), false, scale)), inkBounds (roomy) };
}
} // namespace

// Each label shows its whole text, the parameter's name or the value a drag to either end of the
// range shows, large enough to read, inside the window and clear of every other label and control.
TEST (EditorLabels, ShowTheirWholeTextClearOfEachOtherAtEverySize)
{
    // Text that does not fit is squeezed, down to 70 % of its width, and beyond that cut short:
    // a little squeezing reads, a cut value does not. Ink is measured to a pixel either way.
    constexpr float leastWidth = 0.8f;
    constexpr int inkTolerance = 1;
    constexpr float smallestReadableHeight = 12.0f; // window pixels of the font's height

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const int page : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (percent) + " %, page " + juce::String (page));
            EditorUnderTest e (page, percent);
            HeadlessWindow window (*e.editor);
            const auto& ids = page == 0 ? EditorUnderTest::frontControls : EditorUnderTest::advancedControls;

            std::vector<juce::Component*> shown { &e.pageButton() };
            if (page == 0)
            {
                shown.push_back (&e.presetBox());
                shown.push_back (&e.noteMenu());
            }
            for (const auto& id : page == 0 ? EditorUnderTest::frontSwitches : EditorUnderTest::advancedSwitches)
                shown.push_back (&e.button (id));
            for (const auto& id : ids)
            {
                shown.push_back (&e.slider (id));
                shown.push_back (&e.label (id));
            }

            for (const auto& id : ids)
            {
                auto& label = e.label (id);
                const auto area = e.windowArea (label);
                EXPECT_TRUE (e.editor->getLocalBounds().toFloat().contains (area)) << id << " at " << area.toString();
                for (const auto* other : shown)
                {
                    if (other != &label)
                    {
                        EXPECT_FALSE (area.intersects (e.windowArea (*other))) << id << " over " << other->getName();
                    }
                }

                const auto scale = area.getHeight() / (float) label.getHeight();
                EXPECT_GE (label.getFont().getHeight() * scale, smallestReadableHeight) << id;

                const auto expectWhole = [&]
                {
                    const auto ink = textInk (label, scale);
                    EXPECT_GE (ink.painted.getWidth(), leastWidth * (float) ink.whole.getWidth() - inkTolerance)
                        << id << " shows \"" << label.getText() << "\" " << ink.painted.getWidth() << " of "
                        << ink.whole.getWidth() << " pixels wide";
                    EXPECT_GE (ink.painted.getHeight(), ink.whole.getHeight() - inkTolerance)
                        << id << " shows \"" << label.getText() << "\" " << ink.painted.getHeight() << " of "
                        << ink.whole.getHeight() << " pixels high";
                };
                expectWhole();

                // From the middle of the range to far beyond either end of the control's travel, the
                // label showing the value.
                e.parameter (id).setValueNotifyingHost (0.5f);
                const auto name = label.getText();
                const auto& slider = e.slider (id);
                const auto centre = e.windowArea (slider).getCentre();
                const auto towardsMaximum = slider.getSliderStyle() == juce::Slider::LinearHorizontal
                                                ? juce::Point<float> (3000.0f, 0.0f)
                                                : juce::Point<float> (0.0f, -3000.0f);
                window.press (centre);
                for (const auto end : { centre - towardsMaximum, centre + towardsMaximum })
                {
                    window.dragTo (end);
                    ASSERT_NE (label.getText(), name) << id;
                    expectWhole();
                }
                window.release();
            }
        }
    }
}

// A screen reader finds every control of a page by its parameter's name, reads its value with
// the unit, and reaches the page button and the preset box from the keyboard, in the order of
// the layout.
TEST (EditorAccessibility, EveryControlHasItsNameValueAndRole)
{
    for (const int page : { 0, 1 })
    {
        SCOPED_TRACE ("page " + juce::String (page));
        EditorUnderTest e (page);
        HeadlessWindow window (*e.editor);

        for (const auto& id : page == 0 ? EditorUnderTest::frontControls : EditorUnderTest::advancedControls)
        {
            auto* handler = e.slider (id).getAccessibilityHandler();
            ASSERT_NE (handler, nullptr) << id;
            EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider) << id;
            EXPECT_EQ (handler->getTitle(), e.parameter (id).getName (100)) << id;
            ASSERT_NE (handler->getValueInterface(), nullptr) << id;
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(),
                       e.parameter (id).getCurrentValueAsText())
                << id;
            EXPECT_TRUE (handler->getValueInterface()->getCurrentValueAsString().contains (e.parameter (id).getLabel()))
                << id;
        }

        auto* pageButton = e.pageButton().getAccessibilityHandler();
        ASSERT_NE (pageButton, nullptr);
        EXPECT_EQ (pageButton->getRole(), juce::AccessibilityRole::button);
        EXPECT_EQ (pageButton->getTitle(), page == 0 ? "Advanced" : "Front");

        // The keyboard visits the controls top to bottom, the page button at the top first.
        const auto traverser = e.editor->createKeyboardFocusTraverser();
        const auto order = traverser->getAllComponents (e.editor.get());
        ASSERT_FALSE (order.empty());
        EXPECT_EQ (order.front(), &e.pageButton());
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE (order[i - 1]->getY(), order[i]->getBottom())
                << order[i - 1]->getName() << " before " << order[i]->getName();

        if (page == 0)
        {
            auto* presetBox = e.presetBox().getAccessibilityHandler();
            ASSERT_NE (presetBox, nullptr);
            EXPECT_EQ (presetBox->getRole(), juce::AccessibilityRole::comboBox);
            EXPECT_EQ (presetBox->getTitle(), "Classic Plate S");
            EXPECT_EQ (presetBox->getDescription(), "Algorithm");
            EXPECT_NE (std::find (order.begin(), order.end(), &e.presetBox()), order.end())
                << "the preset box takes the keyboard";
        }
    }
}

// Ctrl+Z and Ctrl+Shift+Z undo and redo the editor's changes a gesture at a time: a whole drag,
// a preset choice with every value it wrote. Host automation is not recorded.
TEST (EditorUndo, UndoesAndRedoesWholeGesturesButNotHostAutomation)
{
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

    EditorUnderTest e (0);
    e.setPlainValue ("decay", 2.0f);
    HeadlessWindow window (*e.editor);
    const auto drag = [&] (const char* id, juce::Point<float> from, juce::Point<float> to)
    {
        const auto origin = e.slider (id).getPosition().toFloat();
        window.press (origin + from);
        window.dragTo (origin + (from + to) * 0.5f);
        window.dragTo (origin + to);
        window.release();
    };

    // One drag in several moves is one step.
    drag ("decay", { 72.5f, 72.5f }, { 72.5f, -300.0f });
    EXPECT_FLOAT_EQ (e.plainValue ("decay"), 12.0f);
    window.pressKey (undoKey);
    EXPECT_NEAR (e.plainValue ("decay"), 2.0f, 1.0e-4f);
    window.pressKey (redoKey);
    EXPECT_FLOAT_EQ (e.plainValue ("decay"), 12.0f);

    // The host's automation stays; the step before it is undone.
    drag ("mix", { 100.0f, 7.5f }, { 72.5f, 7.5f });
    EXPECT_NEAR (e.plainValue ("mix"), 50.0f, 1.0e-3f);
    e.setPlainValue ("preDelay", 77.0f);
    window.pressKey (undoKey);
    EXPECT_NEAR (e.plainValue ("mix"), 100.0f, 1.0e-3f);
    EXPECT_NEAR (e.plainValue ("preDelay"), 77.0f, 1.0e-3f);

    // A preset choice wrote 18 values; its undo brings back each one, and the preset.
    std::map<juce::String, float> beforePreset;
    for (const auto* id : { "verbAlgo", "decay", "preDelay", "roomSize", "eqHiCut", "mix" })
        beforePreset[id] = e.plainValue (id);
    e.presetBox().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (e.plainValue ("verbAlgo"), 5.0f);
    EXPECT_NEAR (e.plainValue ("decay"), 3.8f, 1.0e-4f);
    window.pressKey (undoKey);
    for (const auto& [id, value] : beforePreset)
        EXPECT_NEAR (e.plainValue (id), value, 1.0e-3f) << id;
}
