#include "EditorUnderTest.h"
#include "HeadlessWindow.h"
#include "ParameterEventCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

juce::Point<float> centreIn (const EditorUnderTest& e, const juce::Component& c)
{
    return e.windowArea (c).getCentre();
}
} // namespace

// A click on a switch turns its parameter on or off as one gesture and lights the switch while it
// is on; the host's automation lights it too.
TEST (EditorSwitches, AClickFlipsItsParameterAsOneGestureAndTheSwitchShowsTheHostsValue)
{
    auto switches = EditorUnderTest::frontSwitches;
    switches.addArray (EditorUnderTest::advancedSwitches);

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& id : switches)
        {
            SCOPED_TRACE (id + ", " + juce::String (percent) + " %");
            EditorUnderTest e (EditorUnderTest::pageOf (id), percent);
            HeadlessWindow window (*e.editor);
            auto& button = e.button (id);
            ParameterEventCounter events (e.parameter (id));
            ASSERT_FALSE (button.getToggleState());

            struct Step
            {
                float value;
                bool lit;
            };
            int clicks = 0;
            for (const auto step : { Step { 1.0f, true }, Step { 0.0f, false } })
            {
                window.click (centreIn (e, button));
                ++clicks;
                EXPECT_FLOAT_EQ (e.plainValue (id), step.value);
                EXPECT_EQ (button.getToggleState(), step.lit);
                EXPECT_EQ (events.valueChanges, clicks);
                EXPECT_EQ (events.gestureBegins, clicks);
                EXPECT_EQ (events.gestureEnds, clicks);
            }

            // Automation arrives on the host's own thread.
            std::thread host ([&] { e.setPlainValue (id, 1.0f); });
            host.join();
            HeadlessWindow::dispatchPendingMessages();
            EXPECT_TRUE (button.getToggleState());
        }
    }
}

// The note menu lists the notes from 1/64 to 1/2 as "preDelayNote" has them, and shows the one it
// holds. A note chosen is one gesture on it, with Sync off as well, so that it can be set ahead.
TEST (EditorNoteMenu, ListsTheNotesAndAChoiceSetsPreDelayNoteAsOneGesture)
{
    for (const auto synced : { false, true })
    {
        SCOPED_TRACE (synced ? "Sync on" : "Sync off");
        EditorUnderTest e;
        e.setPlainValue ("preDelaySync", synced ? 1.0f : 0.0f);
        auto& menu = e.noteMenu();
        const auto& notes = dynamic_cast<juce::AudioParameterChoice&> (e.parameter ("preDelayNote")).choices;

        ASSERT_EQ (menu.getNumItems(), notes.size());
        for (int i = 0; i < menu.getNumItems(); ++i)
            EXPECT_EQ (menu.getItemText (i), notes[i]);
        EXPECT_EQ (menu.getItemText (0), "1/64");
        EXPECT_EQ (menu.getItemText (menu.getNumItems() - 1), "1/2");
        EXPECT_EQ (menu.getText(), "1/16");

        ParameterEventCounter events (e.parameter ("preDelayNote"));
        menu.setSelectedItemIndex (notes.indexOf ("1/8D"));
        HeadlessWindow::dispatchPendingMessages();
        EXPECT_EQ (e.parameter ("preDelayNote").getCurrentValueAsText(), "1/8D");
        EXPECT_EQ (events.valueChanges, 1);
        EXPECT_EQ (events.gestureBegins, 1);
        EXPECT_EQ (events.gestureEnds, 1);
        EXPECT_FLOAT_EQ (e.plainValue ("preDelaySync"), synced ? 1.0f : 0.0f) << "the choice leaves Sync alone";

        e.setPlainValue ("preDelayNote", (float) notes.indexOf ("1/32T"));
        EXPECT_EQ (menu.getText(), "1/32T");
    }
}

// With Sync on, the PreDelay knob sets the note, as turning it should change what is heard, and
// shows it: to a screen reader, in its label while dragged and in the typed entry. The time in
// ms stays as it was, and is the knob's again once Sync is off.
TEST (EditorTempoSync, WhileSyncIsOnThePreDelayKnobSetsAndShowsTheNote)
{
    // Knobs take 250 pixels of vertical travel for their whole range: 14 steps from 1/64 to 1/2,
    // so 54 pixels up from 1/16 is three notes on, 1/8.
    constexpr float threeNotes = 54.0f;

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        EditorUnderTest e (0, percent);
        e.setPlainValue ("preDelay", 40.0f);
        HeadlessWindow window (*e.editor);
        auto& knob = e.slider ("preDelay");
        auto& label = e.label ("preDelay");
        const auto readsAs = [&knob] (const juce::String& title, const juce::String& value)
        {
            auto* handler = knob.getAccessibilityHandler();
            ASSERT_NE (handler, nullptr);
            EXPECT_EQ (handler->getTitle(), title);
            ASSERT_NE (handler->getValueInterface(), nullptr);
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), value);
        };

        window.click (centreIn (e, e.button ("preDelaySync")));
        ASSERT_FLOAT_EQ (e.plainValue ("preDelaySync"), 1.0f);
        readsAs ("PreDelay Note", "1/16");
        EXPECT_EQ (label.getText(), "PreDelay");

        {
            ParameterEventCounter noteEvents (e.parameter ("preDelayNote")), timeEvents (e.parameter ("preDelay"));
            const auto centre = centreIn (e, knob);
            window.press (centre);
            window.dragTo (centre - e.onWindow ({ 0.0f, threeNotes }));
            EXPECT_EQ (label.getText(), "1/8");
            window.release();
            EXPECT_EQ (label.getText(), "PreDelay");
            EXPECT_EQ (e.parameter ("preDelayNote").getCurrentValueAsText(), "1/8");
            EXPECT_EQ (noteEvents.gestureBegins, 1);
            EXPECT_EQ (noteEvents.gestureEnds, 1);
            EXPECT_EQ (timeEvents.valueChanges, 0);
        }

        window.click (centreIn (e, label));
        auto* typing = label.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        EXPECT_EQ (typing->getText(), "1/8");
        window.type ("1/4D");
        window.pressKey (juce::KeyPress::returnKey);
        EXPECT_EQ (e.parameter ("preDelayNote").getCurrentValueAsText(), "1/4D");
        EXPECT_FLOAT_EQ (e.plainValue ("preDelay"), 40.0f);

        window.click (centreIn (e, e.button ("preDelaySync")));
        ASSERT_FLOAT_EQ (e.plainValue ("preDelaySync"), 0.0f);
        readsAs ("PreDelay", e.parameter ("preDelay").getCurrentValueAsText());
        EXPECT_FLOAT_EQ ((float) knob.getValue(), 40.0f);
        const auto centre = centreIn (e, knob);
        window.press (centre);
        window.dragTo (centre - e.onWindow ({ 0.0f, 25.0f }));
        EXPECT_EQ (label.getText(), "65.00 ms");
        window.release();
        EXPECT_EQ (e.parameter ("preDelayNote").getCurrentValueAsText(), "1/4D");
    }
}

// A project saved with Sync on opens with the PreDelay knob on the note and the note menu lit, and
// one saved with Sync off with the knob on the time and the menu faint.
TEST (EditorTempoSync, TheEditorOpensFollowingTheStoredSync)
{
    struct Case
    {
        bool synced;
        const char* knobTitle;
        const char* knobValue;
    };
    for (const auto& c : { Case { true, "PreDelay Note", "1/16" }, Case { false, "PreDelay", "40.0 ms" } })
    {
        SCOPED_TRACE (c.knobTitle);
        EditorUnderTest e;
        e.setPlainValue ("preDelay", 40.0f);
        e.setPlainValue ("preDelaySync", c.synced ? 1.0f : 0.0f);
        e.reopenEditor();
        auto& knob = e.slider ("preDelay");
        EXPECT_EQ (knob.getTitle(), c.knobTitle);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), c.knobValue);
        EXPECT_EQ (e.noteMenu().getAlpha() == 1.0f, c.synced);
    }
}

// A drag keeps the parameter it began on to its end, whatever Sync does meanwhile, so that its
// gesture ends where it began and the next change is still a step of its own; then the knob
// follows Sync.
TEST (EditorTempoSync, SyncSwitchedDuringADragTakesEffectWhenTheDragEnds)
{
    EditorUnderTest e;
    e.setPlainValue ("preDelay", 40.0f);
    HeadlessWindow window (*e.editor);
    auto& knob = e.slider ("preDelay");
    ParameterEventCounter timeEvents (e.parameter ("preDelay")), noteEvents (e.parameter ("preDelayNote"));
    const auto centre = centreIn (e, knob);

    window.press (centre);
    window.dragTo (centre - juce::Point<float> (0.0f, 25.0f));
    e.setPlainValue ("preDelaySync", 1.0f);
    window.dragTo (centre - juce::Point<float> (0.0f, 50.0f));
    EXPECT_NEAR (e.plainValue ("preDelay"), 90.0f, 1.0e-3f);
    EXPECT_EQ (noteEvents.valueChanges, 0);
    window.release();

    EXPECT_EQ (timeEvents.gestureBegins, 1);
    EXPECT_EQ (timeEvents.gestureEnds, 1);
    EXPECT_EQ (noteEvents.gestureBegins, 0);
    EXPECT_EQ (knob.getTitle(), "PreDelay Note");
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "1/16");

    window.click (centreIn (e, e.button ("freeze")));
    ASSERT_FLOAT_EQ (e.plainValue ("freeze"), 1.0f);
    window.pressKey (undoKey);
    EXPECT_FLOAT_EQ (e.plainValue ("freeze"), 0.0f);
    EXPECT_NEAR (e.plainValue ("preDelay"), 90.0f, 1.0e-3f);
}

// Each change made with the new controls is one undo step: after two changes in a row, one undo
// goes back to the first and another to the start; redo goes forward again a change at a time.
TEST (EditorUndo, EachChangeOfTheNewControlsIsOneStep)
{
    // A level slider's track runs from 15 pixels inside its left end to 15 inside its right end;
    // a press there puts the thumb there.
    const auto pressTrack = [] (EditorUnderTest& e, HeadlessWindow& window, const char* id, bool rightEnd)
    {
        const auto& slider = e.slider (id);
        const auto scale = (float) e.percent / 100.0f;
        const auto area = e.windowArea (slider);
        window.press ({ rightEnd ? area.getRight() - 15.0f * scale : area.getX() + 15.0f * scale, area.getCentreY() });
        window.release();
    };
    const auto chooseNote = [] (EditorUnderTest& e, const juce::String& note)
    {
        auto& menu = e.noteMenu();
        // Where the keys go after a choice in the menu.
        menu.grabKeyboardFocus();
        for (int i = 0; i < menu.getNumItems(); ++i)
            if (menu.getItemText (i) == note)
                menu.setSelectedItemIndex (i);
        HeadlessWindow::dispatchPendingMessages();
    };

    struct Case
    {
        const char* what;
        const char* id;
        std::function<void (EditorUnderTest&, HeadlessWindow&, bool second)> change;
        float first, second;
    };
    const auto clickSwitch = [] (const char* id)
    {
        return [id] (EditorUnderTest& e, HeadlessWindow& window, bool)
        { window.click (e.windowArea (e.button (id)).getCentre()); };
    };
    const Case cases[] = {
        { "Freeze clicked", "freeze", clickSwitch ("freeze"), 1.0f, 0.0f },
        { "Sync clicked", "preDelaySync", clickSwitch ("preDelaySync"), 1.0f, 0.0f },
        { "Gate clicked", "gateOn", clickSwitch ("gateOn"), 1.0f, 0.0f },
        { "note chosen", "preDelayNote",
          [&chooseNote] (EditorUnderTest& e, HeadlessWindow&, bool second) { chooseNote (e, second ? "1/4" : "1/8"); },
          8.0f, 11.0f },
        { "gate hold slid", "gateHold",
          [&pressTrack] (EditorUnderTest& e, HeadlessWindow& window, bool second)
          { pressTrack (e, window, "gateHold", second); },
          10.0f, 1000.0f },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (percent) + " %");
            EditorUnderTest e (EditorUnderTest::pageOf (c.id), percent);
            HeadlessWindow window (*e.editor);
            const auto initial = e.plainValue (c.id);
            ASSERT_NE (initial, c.first);

            c.change (e, window, false);
            ASSERT_NEAR (e.plainValue (c.id), c.first, 1.0e-3f);
            c.change (e, window, true);
            ASSERT_NEAR (e.plainValue (c.id), c.second, 1.0e-3f);

            window.pressKey (undoKey);
            EXPECT_NEAR (e.plainValue (c.id), c.first, 1.0e-3f);
            window.pressKey (undoKey);
            EXPECT_NEAR (e.plainValue (c.id), initial, 1.0e-3f);
            window.pressKey (redoKey);
            EXPECT_NEAR (e.plainValue (c.id), c.first, 1.0e-3f);
            window.pressKey (redoKey);
            EXPECT_NEAR (e.plainValue (c.id), c.second, 1.0e-3f);
        }
    }
}

// A screen reader names each switch by its parameter and hears whether it is on; the note menu
// says the note it shows and what it chooses.
TEST (EditorAccessibility, TheSwitchesAndTheNoteMenuSayWhatTheyAreAndHold)
{
    struct Case
    {
        const char* id;
        const char* title;
    };
    const Case cases[] = { { "freeze", "Freeze" }, { "preDelaySync", "PreDelay Sync" }, { "gateOn", "Gate" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EditorUnderTest e (EditorUnderTest::pageOf (c.id));
        HeadlessWindow window (*e.editor);
        auto* handler = e.button (c.id).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_TRUE (handler->getCurrentState().isCheckable());
        ASSERT_NE (handler->getValueInterface(), nullptr);

        for (const auto on : { true, false })
        {
            e.setPlainValue (c.id, on ? 1.0f : 0.0f);
            EXPECT_EQ (handler->getCurrentState().isChecked(), on);
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), on ? "On" : "Off");
        }
    }

    EditorUnderTest e;
    HeadlessWindow window (*e.editor);
    auto* menu = e.noteMenu().getAccessibilityHandler();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (menu->getTitle(), "1/16");
    EXPECT_EQ (menu->getDescription(), "PreDelay Note");
    e.setPlainValue ("preDelayNote", 8.0f);
    EXPECT_EQ (menu->getTitle(), "1/8");
}
