#include "EditorUnderTest.h"
#include "HeadlessWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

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

// The decay picture as the window shows it, read at three image pixels to a pixel of the 100 %
// window whatever the window's size, so that a line one pixel wide at 100 % covers whole pixels.
juce::Image pictureAsShown (const EditorUnderTest& e)
{
    return e.editor->createComponentSnapshot (e.windowArea (e.decayPicture()).getSmallestIntegerContainer(), true,
                                              300.0f / (float) e.percent);
}

// The faint grey the grid is drawn in: white at 18 % over the dark panel, about 46 of 255 and a
// little of the page showing through. The curves are white or red, the text far brighter, the panel
// darker.
bool isGrid (juce::Colour c)
{
    const auto high = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
    const auto low = std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
    return high - low <= 24 && high >= 32 && high <= 120;
}

// Where the plot's axes are in a picture: the vertical grid lines' columns (their centres, left to
// right) and the rows where they start, at the top of the axis, and where the line along its
// bottom, 0 s, starts.
struct PlotAxes
{
    std::vector<float> gridColumns;
    int top = 0, bottom = 0;
};

PlotAxes plotAxes (const juce::Image& image)
{
    const auto gridShare = [] (int count, int of) { return count > of * 2 / 5; };
    PlotAxes axes;

    std::vector<int> lineColumns;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            count += isGrid (image.getPixelAt (x, y)) ? 1 : 0;
        if (gridShare (count, image.getHeight()))
            lineColumns.push_back (x);
    }
    for (size_t i = 0; i < lineColumns.size();)
    {
        auto end = i + 1;
        while (end < lineColumns.size() && lineColumns[end] == lineColumns[end - 1] + 1)
            ++end;
        axes.gridColumns.push_back ((float) (lineColumns[i] + lineColumns[end - 1] + 1) / 2.0f);
        i = end;
    }

    for (int y = 0; y < image.getHeight() && axes.bottom == 0; ++y)
    {
        int count = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            count += isGrid (image.getPixelAt (x, y)) ? 1 : 0;
        if (gridShare (count, image.getWidth()))
            axes.bottom = y;
    }

    // The grid line in the middle, from the bottom up, across the curves that cross it: both
    // together are less than this many pixels high where they cross it.
    if (! axes.gridColumns.empty())
    {
        const auto x = (int) axes.gridColumns[axes.gridColumns.size() / 2];
        constexpr int widestCrossing = 24;
        axes.top = axes.bottom;
        for (int y = axes.bottom; y >= 0 && axes.top - y <= widestCrossing; --y)
            if (isGrid (image.getPixelAt (x, y)))
                axes.top = y;
    }
    return axes;
}

// The white decay curve's centre row in each column it crosses, followed from the column `from`
// outwards to both ends. Only the curve is white between the axes; text beside it never joins it.
std::map<int, float> decayCurveRows (const juce::Image& image, int from, juce::Range<int> rows)
{
    // How much brighter than the grid and the red curve's green and blue a pixel is in all three.
    constexpr int darkest = 100;
    const auto whiteness = [&image] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return std::max (0, (int) std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) - darkest);
    };
    // The centre of the white in a column's rows, if there is a pixel's worth of it.
    const auto centre = [&] (int x, juce::Range<int> within) -> std::optional<float>
    {
        double sum = 0, weighted = 0;
        for (int y = std::max (0, within.getStart()); y < std::min (image.getHeight(), within.getEnd()); ++y)
        {
            sum += whiteness (x, y);
            weighted += whiteness (x, y) * (y + 0.5);
        }
        if (sum < 255 - darkest)
            return std::nullopt;
        return (float) (weighted / sum);
    };

    std::map<int, float> curve;
    const auto start = centre (from, rows);
    if (! start)
        return curve;
    curve[from] = *start;
    constexpr int reach = 12;
    for (const int step : { -1, 1 })
    {
        auto last = *start;
        for (int x = from + step; x >= 0 && x < image.getWidth(); x += step)
        {
            const auto row = centre (x, { (int) last - reach, (int) last + reach });
            if (! row)
                break;
            curve[x] = last = *row;
        }
    }
    return curve;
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
    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + ", " + juce::String (percent) + " %");
            EditorUnderTest e (c.page, percent);
            HeadlessWindow window (*e.editor);
            auto& picture = e.decayPicture();
            EXPECT_FALSE (picture.isVisible());

            const auto& slider = e.slider (c.id);
            dragUp (window, slider, 20.0f);
            ASSERT_TRUE (picture.isVisible());
            EXPECT_FLOAT_EQ (picture.getAlpha(), 1.0f);
            bool takesClicks = true, childrenTakeClicks = true;
            picture.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
            EXPECT_FALSE (takesClicks);

            // In the window, in the half away from the control, hiding neither the control nor the
            // value its label shows.
            const auto shown = e.windowArea (picture);
            const auto control = e.windowArea (slider);
            const auto middle = (float) e.editor->getWidth() / 2.0f;
            EXPECT_TRUE (e.editor->getLocalBounds().toFloat().contains (shown)) << shown.toString();
            EXPECT_NE (shown.getCentreX() < middle, control.getCentreX() < middle)
                << shown.toString() << " beside " << control.toString();
            EXPECT_FALSE (shown.intersects (control)) << shown.toString() << " over " << control.toString();
            EXPECT_FALSE (shown.intersects (e.windowArea (e.label (c.id))))
                << shown.toString() << " over the label at " << e.windowArea (e.label (c.id)).toString();

            // The decay is set for 1 kHz; the damping shortens the highs.
            EXPECT_NEAR (decayNear (picture, 1000.0) / e.plainValue ("decay"), 1.0, 0.05);
            EXPECT_LT (decayNear (picture, 10000.0), decayNear (picture, 1000.0));

            const auto before = picture.decayCurve();
            const auto gainBefore = picture.gainCurve();
            window.dragTo (control.getCentre() - juce::Point<float> (0.0f, 60.0f));
            EXPECT_TRUE (picture.decayCurve() != before || picture.gainCurve() != gainBefore)
                << "the picture follows the drag";
            window.release();
            EXPECT_TRUE (picture.isVisible());
        }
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

// The white curve, read on the picture's axes, gives the plate's reverb time for the current
// settings: 100 Hz, 1 kHz and 10 kHz a decade apart on the grid, the curve from 50 Hz to 20 kHz,
// 0 s at the bottom line and the axis's round number of seconds at the top of the grid.
TEST (DecayPicture, ItsCurveReadOnItsAxesIsTheReverbTimeAtEverySize)
{
    constexpr double sampleRate = 44100.0;
    // The curve is drawn through points 1/96 of the axis apart and read to a pixel or so.
    constexpr float columnTolerance = 3.0f, shareOfAxisTolerance = 0.015f;
    struct Setting
    {
        const char* id;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        float axisTop; // seconds: the first of 0.5, 1, 2, 3, 5, 8, 12, 20, 30, 60 above the whole curve
    };
    const Case cases[] = {
        { "the default preset", {}, 2.0f },
        { "a long decay", { { "decay", 6.0f } }, 8.0f },
        { "the longest decay in the largest space", { { "decay", 12.0f }, { "roomSize", 100.0f } }, 20.0f },
        { "a short decay", { { "decay", 0.3f } }, 0.5f },
    };

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (percent) + " %");
            EditorUnderTest e (1, percent);
            e.processor.setRateAndBufferSizeDetails (sampleRate, 512);
            for (const auto& setting : c.settings)
                e.setPlainValue (setting.id, setting.value);
            HeadlessWindow window (*e.editor);
            // The low cut shapes only the late sound's gain, never its decay.
            dragUp (window, e.slider ("eqLoCut"), 10.0f);
            const auto settings = e.processor.currentSettings();
            const auto image = pictureAsShown (e);
            window.release();

            const auto axes = plotAxes (image);
            ASSERT_EQ (axes.gridColumns.size(), 3u);
            ASSERT_LT (axes.top, axes.bottom);
            const auto decade = (axes.gridColumns[2] - axes.gridColumns[0]) / 2.0f;
            EXPECT_NEAR (axes.gridColumns[1] - axes.gridColumns[0], decade, columnTolerance);
            const auto columnOf = [&] (double hz)
            { return axes.gridColumns[0] + decade * (float) std::log10 (hz / 100.0); };

            const auto curve = decayCurveRows (image, (int) axes.gridColumns[1], { axes.top, axes.bottom });
            ASSERT_FALSE (curve.empty());
            EXPECT_NEAR ((float) curve.begin()->first, columnOf (DecayPicture::lowestHz), columnTolerance);
            EXPECT_NEAR ((float) curve.rbegin()->first + 1.0f, columnOf (DecayPicture::highestHz), columnTolerance);

            for (const auto hz : { 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 })
            {
                const auto column = (int) columnOf (hz);
                ASSERT_EQ (curve.count (column), 1u) << hz << " Hz";
                const auto shown =
                    c.axisTop * ((float) axes.bottom - curve.at (column)) / (float) (axes.bottom - axes.top);
                EXPECT_NEAR (shown, PlateChain::reverbTimeAt (settings, hz, sampleRate),
                             shareOfAxisTolerance * c.axisTop)
                    << hz << " Hz";
            }
        }
    }
}

// Pictures of the advanced page with the decay shown, as a drag of Space Size leaves it.
TEST (DecayPicture, PicturesAtEverySize)
{
    for (const auto percent : EditorUnderTest::windowPercents)
    {
        EditorUnderTest e (1, percent);
        HeadlessWindow window (*e.editor);
        dragUp (window, e.slider ("roomSize"), 10.0f);
        ASSERT_TRUE (e.decayPicture().isVisible());
        const auto image = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), 8 * percent);
        EditorUnderTest::writePicture (image, "editor-advanced-decay-" + juce::String (percent) + ".png");
        window.release();
    }
}

// While Freeze holds the tail it never decays: the decay axis reads "∞" at its top and the decay
// curve runs along that top from 50 Hz to 20 kHz. With Freeze off, the axis is in seconds again.
// Leaves pictures of the front page with the frozen decay shown.
TEST (DecayPicture, AFrozenTailIsEndlessAlongTheTopOfTheAxis)
{
    const juce::String infinity (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    // The white curve, two pixels wide at 100 %, is six image pixels wide as read here.
    constexpr float curveTolerance = 6.0f, columnTolerance = 3.0f;

    for (const auto percent : EditorUnderTest::windowPercents)
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        EditorUnderTest e (0, percent);
        HeadlessWindow window (*e.editor);
        const auto freezeSwitch = e.windowArea (e.button ("freeze")).getCentre();
        auto& picture = e.decayPicture();

        window.click (freezeSwitch);
        ASSERT_FLOAT_EQ (e.plainValue ("freeze"), 1.0f);
        dragUp (window, e.slider ("decay"), 10.0f);
        EXPECT_EQ (picture.decayAxisTopText(), infinity);
        for (const auto seconds : picture.decayCurve())
            EXPECT_TRUE (std::isinf (seconds)) << seconds;
        const auto image = pictureAsShown (e);
        EditorUnderTest::writePicture (e.editor->createComponentSnapshot (e.editor->getLocalBounds()),
                                       "editor-front-frozen-decay-" + juce::String (percent) + ".png");
        window.release();

        const auto axes = plotAxes (image);
        ASSERT_EQ (axes.gridColumns.size(), 3u);
        const auto decade = (axes.gridColumns[2] - axes.gridColumns[0]) / 2.0f;
        const auto columnOf = [&] (double hz)
        { return axes.gridColumns[0] + decade * (float) std::log10 (hz / 100.0); };
        const auto curve =
            decayCurveRows (image, (int) axes.gridColumns[1], { axes.top - (int) curveTolerance, axes.bottom });
        ASSERT_FALSE (curve.empty());
        EXPECT_NEAR ((float) curve.begin()->first, columnOf (DecayPicture::lowestHz), columnTolerance);
        EXPECT_NEAR ((float) curve.rbegin()->first + 1.0f, columnOf (DecayPicture::highestHz), columnTolerance);
        for (const auto& [column, row] : curve)
            EXPECT_NEAR (row, (float) axes.top, curveTolerance) << "column " << column;

        window.click (freezeSwitch);
        dragUp (window, e.slider ("decay"), 10.0f);
        EXPECT_TRUE (picture.decayAxisTopText().endsWith (" s")) << picture.decayAxisTopText();
        for (const auto seconds : picture.decayCurve())
            EXPECT_TRUE (std::isfinite (seconds)) << seconds;
        window.release();
    }
}
