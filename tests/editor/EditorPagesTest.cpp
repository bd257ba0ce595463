#include "EditorUnderTest.h"
#include "HeadlessWindow.h"
#include "ParameterEventCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
const juce::Rectangle<int> frontClickArea { 655, 13, 136, 29 };
const juce::Rectangle<int> advancedClickArea { 10, 13, 144, 29 };

int pageIndex (const EditorUnderTest& e)
{
    return juce::roundToInt (e.plainValue ("pageNum"));
}

// Checks everything that tells the pages apart: which controls show, and where the click area is.
void expectPageShown (const EditorUnderTest& e, bool front, const std::string& context)
{
    SCOPED_TRACE (context);

    for (const auto& id : EditorUnderTest::frontControls)
    {
        EXPECT_EQ (e.slider (id).isVisible(), front) << id;
        EXPECT_EQ (e.label (id).isVisible(), front) << id;
    }

    for (const auto& id : EditorUnderTest::advancedControls)
    {
        EXPECT_EQ (e.slider (id).isVisible(), ! front) << id;
        EXPECT_EQ (e.label (id).isVisible(), ! front) << id;
    }

    for (const auto& id : EditorUnderTest::frontSwitches)
        EXPECT_EQ (e.button (id).isVisible(), front) << id;
    for (const auto& id : EditorUnderTest::advancedSwitches)
        EXPECT_EQ (e.button (id).isVisible(), ! front) << id;

    EXPECT_EQ (e.presetBox().isVisible(), front);
    EXPECT_EQ (e.noteMenu().isVisible(), front);
    EXPECT_TRUE (e.pageButton().isVisible());
    EXPECT_EQ (e.pageButton().getBounds(), front ? frontClickArea : advancedClickArea);
}
} // namespace

TEST (EditorPages, OpensOnTheStoredPageWithItsPictureControlsAndClickArea)
{
    struct Case
    {
        int storedPage;
        bool front;
        const char* pictureFile;
    };
    const Case cases[] = {
        { 0, true, "editor-front.png" },
        { 1, false, "editor-advanced.png" },
    };

    // The HI DAMP frame's left edge exists only in the advanced picture; on the front page that
    // spot is dark background between the FOCUS frame and the pre-delay knob.
    const juce::Point<int> hiDampFrameEdge { 204, 300 };

    for (const auto& c : cases)
    {
        EditorUnderTest e (c.storedPage);
        EXPECT_EQ (e.editor->getWidth(), 800);
        EXPECT_EQ (e.editor->getHeight(), 400);
        EXPECT_TRUE (e.editor->isResizable());
        expectPageShown (e, c.front, c.pictureFile);

        const auto picture = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        EditorUnderTest::writePicture (picture, c.pictureFile);
        EXPECT_EQ (picture.getPixelAt (hiDampFrameEdge.x, hiDampFrameEdge.y).getBrightness() > 0.7f, ! c.front)
            << c.pictureFile;
    }
}

TEST (EditorPages, AClickInTheCaptionAreaFlipsPageNumAsOneGesture)
{
    // Spots in the pixels of the 100 % window; at other sizes the same spot of the page is clicked.
    struct Case
    {
        const char* what;
        int startPage;
        juce::Point<float> at;
        bool flips;
    };
    const Case cases[] = {
        { "front, centre", 0, frontClickArea.getCentre().toFloat(), true },
        { "front, top left pixel", 0, { 655.0f, 13.0f }, true },
        { "front, bottom right pixel", 0, { 790.0f, 41.0f }, true },
        { "front, just left of the area", 0, { 654.0f, 27.0f }, false },
        { "front, just below the area", 0, { 700.0f, 42.0f }, false },
        { "advanced, centre", 1, advancedClickArea.getCentre().toFloat(), true },
        { "advanced, top left pixel", 1, { 10.0f, 13.0f }, true },
        { "advanced, bottom right pixel", 1, { 153.0f, 41.0f }, true },
        { "advanced, just right of the area", 1, { 154.0f, 27.0f }, false },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            const auto context = juce::String (c.what) + ", " + juce::String (percent) + " %";
            SCOPED_TRACE (context);
            EditorUnderTest e (c.startPage, percent);
            HeadlessWindow window (*e.editor);
            ParameterEventCounter events (e.parameter ("pageNum"));

            window.click (e.onWindow (c.at));

            const auto expectedPage = c.flips ? 1 - c.startPage : c.startPage;
            EXPECT_EQ (pageIndex (e), expectedPage);
            EXPECT_EQ (events.valueChanges, c.flips ? 1 : 0);
            EXPECT_EQ (events.gestureBegins, c.flips ? 1 : 0);
            EXPECT_EQ (events.gestureEnds, c.flips ? 1 : 0);
            expectPageShown (e, expectedPage == 0, context.toStdString());
        }
    }
}

TEST (EditorPages, FollowsEveryChangeOfPageNum)
{
    EditorUnderTest e (0);

    e.setPlainValue ("pageNum", 1.0f);
    expectPageShown (e, false, "host sets Advanced");

    e.setPlainValue ("pageNum", 0.0f);
    expectPageShown (e, true, "host sets Front");

    juce::MemoryBlock state;
    e.setPlainValue ("pageNum", 1.0f);
    e.processor.getStateInformation (state);
    e.setPlainValue ("pageNum", 0.0f);
    e.processor.setStateInformation (state.getData(), (int) state.getSize());
    HeadlessWindow::dispatchPendingMessages();
    expectPageShown (e, false, "restored state on Advanced");

    e.editor->setPage (2);
    expectPageShown (e, false, "page 2");
}

TEST (EditorLayout, PlacesEveryControlAtHalfItsDesignRectangle)
{
    // Pixels of the 100 % window: design coordinates halved and rounded half to even (655 -> 328,
    // 33 -> 16). At other sizes each is where the page picture, scaled with the window, has it.
    struct Case
    {
        const char* id;
        juce::Rectangle<int> control, label;
    };
    const Case cases[] = {
        { "focusStrength", { 100, 147, 53, 53 }, { 77, 206, 100, 16 } },
        { "focusRecovery", { 100, 241, 53, 53 }, { 77, 300, 100, 16 } },
        { "preDelay", { 251, 241, 53, 53 }, { 228, 300, 100, 16 } },
        { "decay", { 328, 149, 145, 145 }, { 350, 300, 100, 16 } },
        { "diffusion", { 495, 241, 53, 53 }, { 472, 300, 100, 16 } },
        { "colorAir", { 646, 147, 53, 53 }, { 623, 206, 100, 16 } },
        { "colorWarmth", { 646, 241, 53, 53 }, { 623, 300, 100, 16 } },
        { "roomSize", { 101, 134, 53, 53 }, { 78, 193, 100, 16 } },
        { "width", { 101, 241, 53, 53 }, { 78, 300, 100, 16 } },
        { "dampingHiFreq", { 237, 134, 53, 53 }, { 214, 193, 100, 16 } },
        { "dampingHiMult", { 237, 241, 53, 53 }, { 214, 300, 100, 16 } },
        { "dampingLoFreq", { 373, 134, 53, 53 }, { 350, 193, 100, 16 } },
        { "dampingLoMult", { 373, 241, 53, 53 }, { 350, 300, 100, 16 } },
        { "modRate", { 510, 134, 53, 53 }, { 486, 193, 100, 16 } },
        { "modDepth", { 510, 241, 53, 53 }, { 486, 300, 100, 16 } },
        { "eqHiCut", { 646, 134, 53, 53 }, { 622, 193, 100, 16 } },
        { "eqLoCut", { 646, 241, 53, 53 }, { 622, 300, 100, 16 } },
        { "inputGain", { 95, 354, 145, 15 }, { 96, 373, 145, 16 } },
        { "mix", { 326, 354, 145, 15 }, { 327, 373, 145, 16 } },
        { "outputGain", { 558, 354, 145, 15 }, { 559, 373, 145, 16 } },
        { "gateThreshold", { 230, 350, 130, 22 }, { 230, 372, 130, 16 } },
        { "gateHold", { 400, 350, 130, 22 }, { 400, 372, 130, 16 } },
        { "gateRelease", { 570, 350, 130, 22 }, { 570, 372, 130, 16 } },
    };
    // Under PreDelay and Decay, and in the GATE frame beside its heading.
    const std::pair<const char*, juce::Rectangle<int>> switches[] = {
        { "preDelaySync", { 222, 321, 48, 19 } },
        { "freeze", { 370, 321, 60, 19 } },
        { "gateOn", { 153, 350, 32, 22 } },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        EditorUnderTest e (0, percent);
        const auto expectAt = [&e] (const juce::Component& component, juce::Rectangle<int> at100Percent)
        {
            const auto area = e.windowArea (component);
            const auto expected = juce::Rectangle<float> (e.onWindow (at100Percent.getTopLeft().toFloat()),
                                                          e.onWindow (at100Percent.getBottomRight().toFloat()));
            EXPECT_NEAR (area.getX(), expected.getX(), 0.01f) << component.getName();
            EXPECT_NEAR (area.getY(), expected.getY(), 0.01f) << component.getName();
            EXPECT_NEAR (area.getRight(), expected.getRight(), 0.01f) << component.getName();
            EXPECT_NEAR (area.getBottom(), expected.getBottom(), 0.01f) << component.getName();
        };

        for (const auto& c : cases)
        {
            expectAt (e.slider (c.id), c.control);
            expectAt (e.label (c.id), c.label);
        }
        for (const auto& [id, at] : switches)
            expectAt (e.button (id), at);
        expectAt (e.presetBox(), { 275, 94, 250, 40 });
        expectAt (e.noteMenu(), { 274, 321, 60, 19 });
    }
}

// The editor takes any size from 75 % to 200 % of its design, proportions kept, and everything in
// it scales together: the picture is drawn from its full-resolution source, exact at 200 %.
TEST (EditorPages, EverythingScalesTogetherFrom75To200Percent)
{
    // The decay knob's disc at 100 %, and the HI DAMP frame's left edge on the advanced page.
    const juce::Point<float> decayDisc { 400.0f, 221.0f }, hiDampFrameEdge { 204.0f, 300.0f };

    for (const int percent : EditorUnderTest::windowPercents)
    {
        for (const int page : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (percent) + " %, page " + juce::String (page));
            EditorUnderTest e (page);
            e.setPlainValue ("decay", 5.0f);
            e.editor->setSize (8 * percent, 4 * percent);
            ASSERT_EQ (e.editor->getWidth(), 8 * percent);

            const auto picture = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
            EditorUnderTest::writePicture (picture, juce::String (page == 0 ? "editor-front-" : "editor-advanced-")
                                                        + juce::String (percent) + ".png");

            const auto scale = (float) percent / 100.0f;
            const auto spot = (page == 0 ? decayDisc : hiDampFrameEdge) * scale;
            const auto colour = picture.getPixelAt ((int) spot.x, (int) spot.y);
            if (page == 0)
                EXPECT_GT (colour.getRed(), 100) << colour.toDisplayString (false) << ": the decay knob's red disc";
            else
                EXPECT_GT (colour.getBrightness(), 0.7f) << colour.toDisplayString (false) << ": the frame's edge";

            // A control keeps its place and size relative to the window.
            const auto knob = e.editor->getLocalArea (&e.slider (page == 0 ? "decay" : "roomSize"),
                                                      e.slider (page == 0 ? "decay" : "roomSize").getLocalBounds());
            EXPECT_NEAR ((float) knob.getWidth(),
                         (float) e.slider (page == 0 ? "decay" : "roomSize").getWidth() * scale, 2.0f);
        }
    }

    EditorUnderTest e;
    auto* constrainer = e.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.0);
}

// The size goes with the project; a project saved at the fixed size opens at 100 %.
TEST (EditorPages, TheSizeIsKeptWithTheProject)
{
    juce::MemoryBlock project;
    {
        EditorUnderTest e;
        e.editor->setSize (1200, 600);
        e.processor.getStateInformation (project);
    }

    SolvanePlateAudioProcessor reopened;
    reopened.setStateInformation (project.getData(), (int) project.getSize());
    const std::unique_ptr<juce::AudioProcessorEditor> editor (reopened.createEditor());
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);

    // Without the size, as versions with a fixed-size editor save it.
    auto xml = juce::AudioProcessor::getXmlFromBinary (project.getData(), (int) project.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("editorScale"));
    xml->removeAttribute ("editorScale");
    juce::MemoryBlock oldProject;
    juce::AudioProcessor::copyXmlToBinary (*xml, oldProject);
    SolvanePlateAudioProcessor fromOldProject;
    fromOldProject.setStateInformation (oldProject.getData(), (int) oldProject.getSize());
    const std::unique_ptr<juce::AudioProcessorEditor> oldSize (fromOldProject.createEditor());
    EXPECT_EQ (oldSize->getWidth(), 800);
}

// A right-click on the page offers the five sizes with the current one ticked; each resizes the
// whole editor, and the processor keeps the size for the project.
TEST (EditorPages, TheSizeMenuOffersFiveSizesAndResizes)
{
    EditorUnderTest e;
    const auto items = [&e]
    {
        std::vector<juce::PopupMenu::Item> found;
        const auto menu = e.editor->sizeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            found.push_back (it.getItem());
        return found;
    };

    const juce::StringArray expectedTexts { "75 %", "100 %", "125 %", "150 %", "200 %" };
    auto offered = items();
    ASSERT_EQ ((int) offered.size(), expectedTexts.size());
    for (int i = 0; i < expectedTexts.size(); ++i)
    {
        EXPECT_EQ (offered[(size_t) i].text, expectedTexts[i]);
        EXPECT_EQ (offered[(size_t) i].isTicked, i == 1) << offered[(size_t) i].text;
    }

    struct Case
    {
        int item, width, height;
    };
    for (const auto& c : { Case { 3, 1200, 600 }, Case { 0, 600, 300 }, Case { 4, 1600, 800 } })
    {
        items()[(size_t) c.item].action();
        EXPECT_EQ (e.editor->getWidth(), c.width);
        EXPECT_EQ (e.editor->getHeight(), c.height);
        EXPECT_FLOAT_EQ (e.processor.getEditorScale(), (float) c.width / 800.0f);
        EXPECT_TRUE (items()[(size_t) c.item].isTicked);
    }
}

namespace
{
// What a user works with on the page shown: every visible component laid over the picture but
// the click area over the page's caption, which is the caption.
std::vector<juce::Component*> controlsShown (const EditorUnderTest& e)
{
    std::vector<juce::Component*> shown;
    for (auto* child : e.pageButton().getParentComponent()->getChildren())
        if (child->isVisible() && child != &e.pageButton())
            shown.push_back (child);
    return shown;
}

// The brightest pixel of the page's picture, alone, under what a control draws on it: its bounds,
// or the disc inside them for a knob. The page's lettering, frames and scale marks are near white;
// the plate, the panels and the faint rules on them far darker.
float brightestUnder (const juce::Image& picture, const juce::Component& control, float pictureScale)
{
    const auto area = control.getBounds().toFloat() * pictureScale;
    const auto* slider = dynamic_cast<const juce::Slider*> (&control);
    const auto round = slider != nullptr && slider->isRotary();
    float brightest = 0.0f;
    for (auto y = (int) area.getY(); y < (int) std::ceil (area.getBottom()); ++y)
    {
        for (auto x = (int) area.getX(); x < (int) std::ceil (area.getRight()); ++x)
        {
            const auto offset = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - area.getCentre();
            if (round && offset.getDistanceFromOrigin() > area.getWidth() / 2.0f)
                continue;
            brightest = std::max (brightest, picture.getPixelAt (x, y).getBrightness());
        }
    }
    return brightest;
}
} // namespace

// Every control of a page, the new switches, the note menu and the gate's sliders with the rest,
// lies in the window, clear of every other, and on plain background: never over a caption, a
// heading, a frame's outline or the decay scale, at any size.
TEST (EditorLayout, EveryControlLiesClearOfTheOthersAndOfThePicturesLettering)
{
    constexpr float brightestBackground = 0.6f;

    for (const int page : { 0, 1 })
    {
        for (const auto percent : EditorUnderTest::windowPercents)
        {
            SCOPED_TRACE ("page " + juce::String (page) + ", " + juce::String (percent) + " %");
            EditorUnderTest e (page, percent);
            const auto shown = controlsShown (e);
            const auto isShown = [&shown] (const juce::Component& c)
            { return std::find (shown.begin(), shown.end(), &c) != shown.end(); };
            for (auto* id : { "preDelaySync", "freeze", "gateOn" })
                EXPECT_EQ (isShown (e.button (id)), EditorUnderTest::pageOf (id) == page) << id;
            EXPECT_EQ (isShown (e.noteMenu()), page == 0);
            for (auto* id : { "gateThreshold", "gateHold", "gateRelease" })
                EXPECT_EQ (isShown (e.slider (id)), page == 1) << id;

            for (size_t i = 0; i < shown.size(); ++i)
            {
                const auto area = e.windowArea (*shown[i]);
                EXPECT_TRUE (e.editor->getLocalBounds().toFloat().contains (area)) << shown[i]->getName();
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE (area.intersects (e.windowArea (*shown[j])))
                        << shown[i]->getName() << " over " << shown[j]->getName();
            }
        }

        EditorUnderTest e (page);
        // The page as it paints itself under its controls, at the pictures' full resolution.
        auto& content = *e.pageButton().getParentComponent();
        constexpr float pictureScale = 2.0f;
        juce::Image picture (juce::Image::ARGB, juce::roundToInt (pictureScale * (float) content.getWidth()),
                             juce::roundToInt (pictureScale * (float) content.getHeight()), true);
        {
            juce::Graphics g (picture);
            g.addTransform (juce::AffineTransform::scale (pictureScale));
            content.paint (g);
        }
        for (const auto* control : controlsShown (e))
            EXPECT_LT (brightestUnder (picture, *control, pictureScale), brightestBackground)
                << "page " << page << ": " << control->getName() << " at " << control->getBounds().toString();
    }
}

// The keyboard goes through a page's controls row by row from the top, each row from left to
// right: the Sync switch, its note and Freeze after the labels of the knobs above them and before
// the level sliders' labels; the gate's switch after the frames' labels and before its own
// sliders' labels.
TEST (EditorAccessibility, TabReachesTheNewControlsInTheOrderOfTheLayout)
{
    struct Case
    {
        int page;
        std::vector<const char*> sequence; // "#id" for the label of a parameter's control
    };
    const Case cases[] = {
        { 0, { "#colorWarmth", "preDelaySync", "preDelayNote", "freeze", "#inputGain" } },
        { 1, { "#eqLoCut", "gateOn", "#gateThreshold", "#gateHold", "#gateRelease" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("page " + juce::String (c.page));
        EditorUnderTest e (c.page);
        HeadlessWindow window (*e.editor);
        const auto find = [&e] (const juce::String& name) -> juce::Component*
        {
            if (name.startsWithChar ('#'))
                return &e.label (name.substring (1));
            if (name == "preDelayNote")
                return &e.noteMenu();
            return &e.button (name);
        };

        const auto traverser = e.editor->createKeyboardFocusTraverser();
        for (size_t i = 1; i < c.sequence.size(); ++i)
            EXPECT_EQ (traverser->getNextComponent (find (c.sequence[i - 1])), find (c.sequence[i]))
                << c.sequence[i - 1] << " then " << c.sequence[i];
    }

    // The Tab key itself, through the switches and the note menu.
    EditorUnderTest e;
    HeadlessWindow window (*e.editor);
    e.button ("preDelaySync").grabKeyboardFocus();
    window.pressKey (juce::KeyPress::tabKey);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &e.noteMenu());
    window.pressKey (juce::KeyPress::tabKey);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &e.button ("freeze"));
}
