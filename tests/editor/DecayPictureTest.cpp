#include "EditorUnderTest.h"
#include "HeadlessWindow.h"

#include <gtest/gtest.h>

#include <cmath>

// Dragging a control that shapes the tail shows its decay against frequency and the late sound's
// filtering, beside the control, following the drag; the picture fades once the control is let go.
namespace
{
int pointNear (double hz)
{
    int nearest = 0;
    for (int i = 0; i < DecayPicture::numPoints; ++i)
        if (std::abs (std::log (DecayPicture::frequencyAt (i) / hz))
            < std::abs (std::log (DecayPicture::frequencyAt (nearest) / hz)))
            nearest = i;
    return nearest;
}

float decayNear (const DecayPicture& picture, double hz)
{
    return picture.decayCurve()[(size_t) pointNear (hz)];
}

float gainNear (const DecayPicture& picture, double hz)
{
    return picture.gainCurve()[(size_t) pointNear (hz)];
}

// Presses on a control's centre and drags upwards by `distance` window pixels in two moves.
void dragUp (HeadlessWindow& window, const juce::Slider& slider, float distance)
{
    const auto centre =
        slider.getTopLevelComponent()->getLocalPoint (&slider, slider.getLocalBounds().getCentre().toFloat());
    window.press (centre);
    window.dragTo (centre - juce::Point<float> (0.0f, distance * 0.5f));
    window.dragTo (centre - juce::Point<float> (0.0f, distance));
}
} // namespace

TEST (DecayPicture, DraggingATailControlShowsTheDecayBesideItAndFollowsTheDrag)
{
    struct Case
    {
        const char* id;
        int page;
    };
    const Case cases[] = { { "decay", 0 },         { "roomSize", 1 }, { "dampingHiFreq", 1 },
                           { "dampingLoMult", 1 }, { "eqHiCut", 1 },  { "eqLoCut", 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EditorUnderTest e (c.page);
        HeadlessWindow window (*e.editor);
        auto& picture = e.decayPicture();
        EXPECT_FALSE (picture.isVisible());

        const auto& slider = e.slider (c.id);
        dragUp (window, slider, 20.0f);
        ASSERT_TRUE (picture.isVisible());
        EXPECT_FLOAT_EQ (picture.getAlpha(), 1.0f);
        EXPECT_FALSE (picture.getBounds().intersects (slider.getBounds())) << "it must not hide the control";
        bool takesClicks = true, childrenTakeClicks = true;
        picture.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks);

        // The decay is set for 1 kHz; the damping shortens the highs.
        EXPECT_NEAR (decayNear (picture, 1000.0) / e.plainValue ("decay"), 1.0, 0.05);
        EXPECT_LT (decayNear (picture, 10000.0), decayNear (picture, 1000.0));

        const auto before = picture.decayCurve();
        const auto gainBefore = picture.gainCurve();
        window.dragTo (slider.getBounds().getCentre().toFloat() - juce::Point<float> (0.0f, 60.0f));
        EXPECT_TRUE (picture.decayCurve() != before || picture.gainCurve() != gainBefore)
            << "the picture follows the drag";
        window.release();
        EXPECT_TRUE (picture.isVisible());
    }
}

TEST (DecayPicture, DrawsWhatTheCutsAndTheDecayDo)
{
    EditorUnderTest e (1);
    e.setPlainValue ("eqHiCut", 3000.0f);
    e.setPlainValue ("eqLoCut", 400.0f);
    HeadlessWindow window (*e.editor);
    dragUp (window, e.slider ("roomSize"), 10.0f);
    const auto& picture = e.decayPicture();
    // Two second-order cuts: 12 dB an octave beyond each cutoff, flat between.
    EXPECT_LT (gainNear (picture, 12000.0), gainNear (picture, 1100.0) - 18.0f);
    EXPECT_LT (gainNear (picture, 100.0), gainNear (picture, 1100.0) - 18.0f);
    window.release();

    e.setPlainValue ("decay", 6.0f);
    dragUp (window, e.slider ("roomSize"), 10.0f);
    EXPECT_NEAR (decayNear (picture, 1000.0), 6.0f, 0.3f);
    window.release();
}

TEST (DecayPicture, OtherControlsLeaveItHiddenAndReleaseFadesItOut)
{
    EditorUnderTest e (0);
    HeadlessWindow window (*e.editor);
    auto& picture = e.decayPicture();

    dragUp (window, e.slider ("preDelay"), 30.0f);
    window.release();
    EXPECT_FALSE (picture.isVisible());

    dragUp (window, e.slider ("decay"), 30.0f);
    window.release();
    // Held for a moment, then faded within a second.
    for (int frame = 0; frame < DecayPicture::framesPerSecond / 4; ++frame)
        picture.nextFrame();
    EXPECT_FLOAT_EQ (picture.getAlpha(), 1.0f);
    for (int frame = 0; frame < DecayPicture::framesPerSecond / 4; ++frame)
        picture.nextFrame();
    EXPECT_LT (picture.getAlpha(), 1.0f);
    EXPECT_TRUE (picture.isVisible());
    for (int frame = 0; frame < DecayPicture::framesPerSecond; ++frame)
        picture.nextFrame();
    EXPECT_FALSE (picture.isVisible());
}

// Pictures of the advanced page with the decay shown, as a drag of Space Size leaves it.
TEST (DecayPicture, PicturesAtEverySize)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        EditorUnderTest e (1);
        e.editor->setSize (juce::roundToInt (800 * scale), juce::roundToInt (400 * scale));
        HeadlessWindow window (*e.editor);
        dragUp (window, e.slider ("roomSize"), 10.0f);
        ASSERT_TRUE (e.decayPicture().isVisible());
        const auto image = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (800 * scale));
        EditorUnderTest::writePicture (image, "editor-advanced-decay-" + juce::String (juce::roundToInt (scale * 100))
                                                  + ".png");
        window.release();
    }
}
