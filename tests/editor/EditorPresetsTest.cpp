#include "EditorUnderTest.h"
#include "HeadlessWindow.h"
#include "MenusInside.h"
#include "UserPresetFile.h"
#include "ui/FolderOpener.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
const juce::String rightArrow (juce::CharPointer_UTF8 ("\xe2\x86\x92"));
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

// Saves a preset as another instance of the plug-in would: the sound playing, but for its decay
// and mix.
void savePreset (EditorUnderTest& e, const juce::String& name, float decay, float mix = 40.0f)
{
    auto sound = ParameterSnapshot::capture (e.processor.valueTreeState);
    sound.values["decay"] = decay;
    sound.values["mix"] = mix;
    UserPresetLibrary elsewhere (e.presetFolder.presets());
    ASSERT_TRUE (elsewhere.save ({ name, sound }).wasOk()) << name;
}

void writePresetFile (EditorUnderTest& e, const juce::String& fileStem, const juce::String& text)
{
    const auto file = e.presetFolder.presets().getChildFile (fileStem + UserPresetFile::extension);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text));
}

std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

int idOf (juce::ComboBox& box, const juce::String& text)
{
    for (const auto& item : itemsOf (*box.getRootMenu()))
        if (item.itemID != 0 && item.text == text)
            return item.itemID;
    ADD_FAILURE() << "the box lists no \"" << text << "\"";
    return 0;
}

void choose (EditorUnderTest& e, const juce::String& text)
{
    e.presetBox().setSelectedId (idOf (e.presetBox(), text), juce::sendNotificationSync);
}

juce::PopupMenu::Item presetMenuItem (EditorUnderTest& e, const juce::String& text)
{
    for (const auto& item : itemsOf (e.editor->presetMenu()))
        if (item.text == text)
            return item;
    ADD_FAILURE() << "the preset menu offers no \"" << text << "\"";
    return {};
}

juce::String factoryPresetName (int index)
{
    return ParameterTable::find ("verbAlgo")->items[index];
}
} // namespace

// The factory presets keep their IDs (verbAlgo's index + 1); the user's follow under a heading,
// in the library's order, each unreadable one greyed with the reason it cannot be loaded.
TEST (EditorPresetBox, ListsFactoryPresetsThenTheUsersOwnSortedWithUnreadableOnesGreyed)
{
    EditorUnderTest e;
    savePreset (e, "vocal 10", 3.0f);
    savePreset (e, "Drums", 1.0f);
    savePreset (e, "vocal 2", 2.0f);
    writePresetFile (e, "Broken", "<SolvanePlatePreset version=\"1\" name=");
    writePresetFile (e, "Foreign", "<?xml version=\"1.0\"?>\n<OtherPlugin/>");
    writePresetFile (e, "Newer", "<SolvanePlatePreset version=\"99\" name=\"Newer\"/>");
    e.reopenEditor();

    struct Listed
    {
        const char* name;
        const char* reasonContains; // nullptr for a preset that loads
    };
    const Listed expectedUserItems[] = {
        { "Broken", "damaged" },      { "Drums", nullptr },   { "Foreign", "not a Solvane Plate Reverb preset" },
        { "Newer", "newer version" }, { "vocal 2", nullptr }, { "vocal 10", nullptr },
    };

    const auto factoryNames = ParameterTable::find ("verbAlgo")->items;
    const auto items = itemsOf (*e.presetBox().getRootMenu());
    ASSERT_EQ (items.size(), (size_t) factoryNames.size() + 2 + std::size (expectedUserItems));

    for (int i = 0; i < factoryNames.size(); ++i)
    {
        EXPECT_EQ (items[(size_t) i].itemID, i + 1);
        EXPECT_EQ (items[(size_t) i].text, factoryNames[i]);
        EXPECT_TRUE (items[(size_t) i].isEnabled);
    }
    EXPECT_TRUE (items[(size_t) factoryNames.size()].isSeparator);
    EXPECT_TRUE (items[(size_t) factoryNames.size() + 1].isSectionHeader);
    EXPECT_EQ (items[(size_t) factoryNames.size() + 1].text, "User");

    auto item = items.begin() + factoryNames.size() + 2;
    for (const auto& expected : expectedUserItems)
    {
        SCOPED_TRACE (expected.name);
        const auto* entry = e.processor.userPresets().find (expected.name);
        ASSERT_NE (entry, nullptr);
        EXPECT_GT (item->itemID, factoryNames.size());
        EXPECT_EQ (item->isEnabled, expected.reasonContains == nullptr);
        if (expected.reasonContains == nullptr)
            EXPECT_EQ (item->text, expected.name);
        else
        {
            EXPECT_TRUE (entry->problem.contains (expected.reasonContains)) << entry->problem;
            EXPECT_EQ (item->text, expected.name + dash + entry->problem);
        }
        ++item;
    }

    // Saved by another instance while this editor is open: listed when the list opens.
    savePreset (e, "Ambience", 4.0f);
    HeadlessWindow window (*e.editor);
    {
        const MenusInside menus (e.presetBox());
        e.presetBox().showPopup();
        EXPECT_TRUE (e.presetBox().isPopupActive());
        const auto reopened = itemsOf (*e.presetBox().getRootMenu());
        ASSERT_EQ (reopened.size(), items.size() + 1);
        EXPECT_EQ (reopened[(size_t) factoryNames.size() + 2].text, "Ambience");
    }
}

// A user preset chosen in the box plays and shows by name, as one undo step; a factory preset
// chosen after it clears the name, the one "verbAlgo" already holds included, whose values are
// written again.
TEST (EditorPresetBox, ChoosingAUserPresetLoadsItAsOneStepAndAFactoryPresetClearsIt)
{
    EditorUnderTest e;
    savePreset (e, "Drums", 1.0f);
    savePreset (e, "Hall", 9.0f);
    e.reopenEditor();
    HeadlessWindow window (*e.editor);
    auto& box = e.presetBox();
    // Where the keys go after a choice in the box.
    box.grabKeyboardFocus();
    const auto factoryDecay = e.plainValue ("decay");
    e.setPlainValue ("mix", 80.0f);

    const auto expectShown = [&] (const juce::String& userPreset, const juce::String& boxText, float decay)
    {
        EXPECT_EQ (e.processor.currentUserPresetName(), userPreset);
        EXPECT_EQ (box.getText(), boxText);
        EXPECT_NEAR (e.plainValue ("decay"), decay, 1.0e-4f);
        // MIX, IN and OUT stay as they are, as the processor keeps them by default.
        EXPECT_NEAR (e.plainValue ("mix"), 80.0f, 1.0e-3f);
    };

    choose (e, "Drums");
    expectShown ("Drums", "Drums", 1.0f);
    choose (e, "Hall");
    expectShown ("Hall", "Hall", 9.0f);

    window.pressKey (undoKey);
    expectShown ("Drums", "Drums", 1.0f);
    window.pressKey (undoKey);
    expectShown ({}, factoryPresetName (0), factoryDecay);
    window.pressKey (redoKey);
    expectShown ("Drums", "Drums", 1.0f);

    // "Drums" was saved over the first factory preset, which "verbAlgo" still holds.
    choose (e, factoryPresetName (0));
    expectShown ({}, factoryPresetName (0), factoryDecay);

    choose (e, "Hall");
    choose (e, factoryPresetName (8));
    EXPECT_EQ (e.processor.currentUserPresetName(), "");
    EXPECT_EQ (box.getText(), factoryPresetName (8));
    EXPECT_FLOAT_EQ (e.plainValue ("verbAlgo"), 8.0f);
}

// Save, Rename and Delete act on the user preset shown; what cannot be done is greyed.
TEST (EditorPresetMenu, OffersWhatFitsThePresetShownAndKeepsTheLevelsOnRequest)
{
    struct Case
    {
        const char* what;
        const char* loaded;
        bool fileGone;
        bool save, rename, remove;
    };
    const Case cases[] = {
        { "factory preset", nullptr, false, false, false, false },
        { "user preset", "Drums", false, true, true, true },
        { "user preset whose file has gone", "Drums", true, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorUnderTest e;
        savePreset (e, "Drums", 1.0f);
        e.reopenEditor();
        if (c.loaded != nullptr)
            choose (e, c.loaded);
        if (c.fileGone)
        {
            ASSERT_TRUE (e.processor.userPresets().remove (c.loaded).wasOk());
            e.reopenEditor();
        }

        // The box still says what plays; a preset it cannot load again is greyed.
        auto& box = e.presetBox();
        EXPECT_EQ (box.getText(), c.loaded != nullptr ? c.loaded : factoryPresetName (0));
        EXPECT_EQ (box.isItemEnabled (box.getSelectedId()), ! c.fileGone);

        EXPECT_EQ (presetMenuItem (e, "Save").isEnabled, c.save);
        EXPECT_EQ (presetMenuItem (e, "Rename...").isEnabled, c.rename);
        EXPECT_EQ (presetMenuItem (e, "Delete...").isEnabled, c.remove);
        EXPECT_TRUE (presetMenuItem (e, "Save As...").isEnabled);
        EXPECT_TRUE (presetMenuItem (e, "Show Folder").isEnabled);
        EXPECT_TRUE (presetMenuItem (e, "Keep MIX, IN and OUT").isTicked);
    }

    // Save writes the sound playing over the preset shown.
    EditorUnderTest e;
    savePreset (e, "Drums", 1.0f);
    e.reopenEditor();
    choose (e, "Drums");
    e.setPlainValue ("decay", 6.5f);
    e.setPlainValue ("mix", 30.0f);
    presetMenuItem (e, "Save").action();
    UserPreset saved;
    ASSERT_TRUE (e.processor.userPresets().load ("Drums", saved).wasOk());
    EXPECT_NEAR (saved.sound.values["decay"], 6.5f, 1.0e-4f);
    EXPECT_EQ (e.presetBox().getText(), "Drums");

    // Unticked, a preset loads with its own levels.
    presetMenuItem (e, "Keep MIX, IN and OUT").action();
    EXPECT_FALSE (e.processor.keepsMix());
    EXPECT_FALSE (presetMenuItem (e, "Keep MIX, IN and OUT").isTicked);
    choose (e, factoryPresetName (3));
    e.setPlainValue ("mix", 90.0f);
    choose (e, "Drums");
    EXPECT_NEAR (e.plainValue ("mix"), 30.0f, 1.0e-3f);
}

// A click on the side not playing plays it, the sound playing kept on its own side; the button of
// the side playing is lit, and each switch is one undo step.
TEST (EditorCompare, ClickingTheOtherSideSwitchesAsOneUndoStep)
{
    EditorUnderTest e;
    savePreset (e, "Drums", 1.0f);
    e.reopenEditor();
    HeadlessWindow window (*e.editor);
    auto& a = e.button ("compareA");
    auto& b = e.button ("compareB");
    auto& copy = e.button ("copySide");
    const auto click = [&] (juce::Button& button) { window.click (e.windowArea (button).getCentre()); };

    const auto expectPlaying = [&] (int side, float decay, const juce::String& userPreset)
    {
        EXPECT_EQ (e.processor.compareSide(), side);
        EXPECT_EQ (a.getToggleState(), side == 0);
        EXPECT_EQ (b.getToggleState(), side == 1);
        EXPECT_EQ (copy.getButtonText(), side == 0 ? "A" + rightArrow + "B" : "B" + rightArrow + "A");
        EXPECT_NEAR (e.plainValue ("decay"), decay, 1.0e-4f);
        EXPECT_EQ (e.processor.currentUserPresetName(), userPreset);
        EXPECT_EQ (e.presetBox().getText(), userPreset.isEmpty() ? factoryPresetName (0) : userPreset);
    };

    e.setPlainValue ("decay", 2.0f);
    expectPlaying (0, 2.0f, {});

    // B starts as A; what B plays then is its own.
    click (b);
    expectPlaying (1, 2.0f, {});
    choose (e, "Drums");
    expectPlaying (1, 1.0f, "Drums");

    click (a);
    expectPlaying (0, 2.0f, {});
    click (a);
    expectPlaying (0, 2.0f, {});
    click (b);
    expectPlaying (1, 1.0f, "Drums");

    window.pressKey (undoKey);
    expectPlaying (0, 2.0f, {});
    window.pressKey (undoKey);
    expectPlaying (1, 1.0f, "Drums");
    window.pressKey (redoKey);
    expectPlaying (0, 2.0f, {});

    // A host restoring a project, or another change the processor announces, shows on the buttons.
    e.processor.switchCompareSide();
    HeadlessWindow::dispatchPendingMessages();
    expectPlaying (1, 1.0f, "Drums");
}

TEST (EditorCompare, CopyGivesTheOtherSideTheSoundPlaying)
{
    EditorUnderTest e;
    HeadlessWindow window (*e.editor);
    const auto click = [&] (const juce::String& name) { window.click (e.windowArea (e.button (name)).getCentre()); };

    e.setPlainValue ("decay", 2.0f);
    click ("compareB");
    e.setPlainValue ("decay", 7.0f);

    click ("copySide");
    click ("compareA");
    EXPECT_EQ (e.processor.compareSide(), 0);
    EXPECT_NEAR (e.plainValue ("decay"), 7.0f, 1.0e-4f);

    e.setPlainValue ("decay", 3.0f);
    click ("copySide");
    click ("compareB");
    EXPECT_NEAR (e.plainValue ("decay"), 3.0f, 1.0e-4f);
}

// After the preset box the keyboard reaches the preset menu, then the comparison; a screen reader
// names each and tells which side plays.
TEST (EditorAccessibility, ThePresetMenuAndTheComparisonFollowThePresetBox)
{
    EditorUnderTest e;
    HeadlessWindow window (*e.editor);

    const auto order = e.editor->createKeyboardFocusTraverser()->getAllComponents (e.editor.get());
    const auto box = std::find (order.begin(), order.end(), &e.presetBox());
    ASSERT_NE (box, order.end());
    const std::vector<juce::Component*> following (box + 1, box + 5);
    const std::vector<juce::Component*> expected { &e.button ("presetMenu"), &e.button ("compareA"),
                                                   &e.button ("compareB"), &e.button ("copySide") };
    EXPECT_EQ (following, expected);

    // The sides can be checked; the one playing is.
    struct Case
    {
        const char* button;
        const char* title;
        juce::AccessibilityRole role;
        bool checkable, checked;
    };
    const Case cases[] = {
        { "presetMenu", "Preset menu", juce::AccessibilityRole::button, false, false },
        { "compareA", "Sound A", juce::AccessibilityRole::button, true, true },
        { "compareB", "Sound B", juce::AccessibilityRole::button, true, false },
        { "copySide", "Copy A to B", juce::AccessibilityRole::button, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        auto* handler = e.button (c.button).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getRole(), c.role);
        EXPECT_FALSE (handler->getDescription().isEmpty());
        EXPECT_EQ (handler->getCurrentState().isCheckable(), c.checkable);
        EXPECT_EQ (handler->getCurrentState().isChecked(), c.checked);
    }

    // A screen reader's toggle on B plays B, as a click does.
    auto* sideB = e.button ("compareB").getAccessibilityHandler();
    ASSERT_NE (sideB, nullptr);
    ASSERT_TRUE (sideB->getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_EQ (e.processor.compareSide(), 1);
    EXPECT_TRUE (sideB->getCurrentState().isChecked());
    EXPECT_FALSE (e.button ("compareA").getToggleState());
    EXPECT_EQ (e.button ("copySide").getTitle(), "Copy B to A");

    // Return on the focused A plays A again.
    e.button ("compareA").grabKeyboardFocus();
    window.pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (e.processor.compareSide(), 0);
}

namespace
{
// Runs the message loop until `done` holds, or for long enough that it never will.
template <typename Condition>
bool waitFor (Condition done)
{
    // Generous: the opener is another process, which a loaded machine may start late.
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (! done() && juce::Time::getMillisecondCounter() < giveUp)
    {
        HeadlessWindow::dispatchPendingMessages();
        juce::Thread::sleep (10);
    }
    return done();
}
} // namespace

// Show Folder makes the folder, hands its path to the opener as one argument that no shell reads,
// and tells of an opener that fails, with the path.
TEST (EditorPresetFolder, TheOpenerGetsThePathWholeAndAFailureIsTold)
{
    const auto scratch = juce::File::createTempFile ("-folder-opener");
    const auto folder = scratch.getChildFile ("Presets; touch \"$HOME/x\" $(echo no) 'it's' *");
    const auto recorded = scratch.getChildFile ("argument");

    // The shell here only records the argument it was given.
    FolderOpener recording (
        { "/bin/sh", "-c", "printf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0\"", recorded.getFullPathName() });
    ASSERT_TRUE (recording.open (folder).wasOk());
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_TRUE (waitFor ([&] { return recorded.existsAsFile(); }));
    EXPECT_EQ (recorded.loadFileAsString(), folder.getFullPathName());

    struct Case
    {
        const char* what;
        juce::StringArray command;
    };
    const Case failingOpeners[] = {
        { "opener that fails", { "/bin/sh", "-c", "exit 3" } },
        { "opener not installed", { "solvane-test-no-such-opener" } },
    };
    for (const auto& c : failingOpeners)
    {
        SCOPED_TRACE (c.what);
        FolderOpener opener (c.command);
        juce::StringArray told;
        opener.onFailure = [&told] (const juce::String& message) { told.add (message); };
        ASSERT_TRUE (opener.open (folder).wasOk());
        ASSERT_TRUE (waitFor ([&] { return ! told.isEmpty(); }));
        EXPECT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains (folder.getFullPathName())) << told[0];
    }

    scratch.deleteRecursively();
}

// The box names the user preset playing and the side playing is lit, at the design size and at
// twice it. The pictures, with the list open on the user's presets too, are left for anyone to
// look at.
TEST (EditorDrawing, TheFrontPageShowsTheUserPresetAndTheSidePlaying)
{
    for (const int percent : { 100, 200 })
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        EditorUnderTest e (0, percent);
        for (const auto* name : { "Drum Room", "Vocal for Anna", "Wide Snare" })
            savePreset (e, name, 2.0f);
        writePresetFile (e, "Vocal Broken", "<SolvanePlatePreset version=\"1\" name=");
        e.reopenEditor();
        HeadlessWindow window (*e.editor);

        window.click (e.windowArea (e.button ("compareB")).getCentre());
        // The first user preset: the list opens on it, with the heading above it in sight.
        choose (e, "Drum Room");
        ASSERT_EQ (e.processor.compareSide(), 1);

        const auto picture = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        EditorUnderTest::writePicture (picture, "editor-front-presets-" + juce::String (percent) + ".png");

        // Near a button's top left corner, inside its outline and clear of its letter.
        const auto insideCorner = [&] (const juce::String& name)
        {
            const auto area = e.windowArea (e.button (name));
            const auto spot = area.getTopLeft() + juce::Point<float> (area.getWidth(), area.getHeight()) * 0.2f;
            return picture.getPixelAt ((int) spot.x, (int) spot.y);
        };
        EXPECT_GT (insideCorner ("compareB").getBrightness(), 0.9f) << "the side playing is lit";
        EXPECT_LT (insideCorner ("compareA").getBrightness(), 0.4f) << "the other side is dark";
        EXPECT_EQ (e.presetBox().getText(), "Drum Room");

        const MenusInside menus (e.presetBox());
        e.presetBox().showPopup();
        EditorUnderTest::writePicture (e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f),
                                       "editor-front-preset-list-" + juce::String (percent) + ".png");
    }
}

// The preset menu and the comparison show on the front page only, in the window, clear of each
// other and of every other control and label there, at every size.
TEST (EditorLayout, ThePresetMenuAndTheComparisonLieClearOfEveryOtherControl)
{
    {
        EditorUnderTest advanced (1);
        for (const auto* name : { "presetMenu", "compareA", "compareB", "copySide" })
            EXPECT_FALSE (advanced.button (name).isVisible()) << name;
    }

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        EditorUnderTest e (0, percent);

        std::vector<juce::Component*> others { &e.pageButton(), &e.presetBox() };
        for (const auto& id : EditorUnderTest::frontControls)
        {
            others.push_back (&e.slider (id));
            others.push_back (&e.label (id));
        }

        for (const auto* name : { "presetMenu", "compareA", "compareB", "copySide" })
        {
            auto& button = e.button (name);
            const auto area = e.windowArea (button);
            EXPECT_TRUE (button.isVisible()) << name;
            EXPECT_TRUE (e.editor->getLocalBounds().toFloat().contains (area)) << name;
            for (const auto* other : others)
                EXPECT_FALSE (area.intersects (e.windowArea (*other))) << name << " over " << other->getName();
            others.push_back (&button);
        }
    }
}
