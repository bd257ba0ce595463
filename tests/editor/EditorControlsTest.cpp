#include "EditorUnderTest.h"
#include "HeadlessWindow.h"
#include "ParameterEventCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\""
                      + (c.key == juce::KeyPress::escapeKey ? " Escape" : ""));
        EditorUnderTest e (EditorUnderTest::pageOf (c.id));
        e.setPlainValue (c.id, c.before);
        HeadlessWindow window (*e.editor);
        ParameterEventCounter events (e.parameter (c.id));
        auto& label = e.label (c.id);

        window.click (centreOf (label));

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

TEST (EditorDrag, LabelShowsTheValueWhileDraggingAndTheNameAfterRelease)
{
    // Positions are relative to the control. Knobs take 250 pixels of vertical travel for their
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " to " + c.shown);
        EditorUnderTest e (EditorUnderTest::pageOf (c.id));
        e.setPlainValue (c.id, c.before);
        HeadlessWindow window (*e.editor);
        ParameterEventCounter events (e.parameter (c.id));
        const auto origin = e.slider (c.id).getPosition().toFloat();
        auto& label = e.label (c.id);

        window.press (origin + c.from);
        window.dragTo (origin + c.to);
        EXPECT_EQ (label.getText(), c.shown);

        window.release();
        EXPECT_EQ (label.getText(), c.name);
        EXPECT_NEAR (e.plainValue (c.id), c.after, 1.0e-3f);
        EXPECT_EQ (events.gestureBegins, 1);
        EXPECT_EQ (events.gestureEnds, 1);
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EditorUnderTest e (EditorUnderTest::pageOf (c.id));
        e.setPlainValue (c.id, c.before);
        HeadlessWindow window (*e.editor);

        window.doubleClick (centreOf (e.slider (c.id)));

        EXPECT_FLOAT_EQ (e.plainValue (c.id), c.expected);
        EXPECT_EQ (e.label (c.id).getText(), c.name);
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

// Every control's label names the parameter the control is attached to.
TEST (EditorLabels, EachControlIsLabelledWithItsParametersName)
{
    EditorUnderTest e;
    auto controls = EditorUnderTest::frontControls;
    controls.addArray (EditorUnderTest::advancedControls);
    for (const auto& id : controls)
        EXPECT_EQ (e.label (id).getText(), e.parameter (id).getName (100)) << id;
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
