/*
 * Draws single-value linear sliders as a two-pixel grey track, a white segment from the track's
 * start to the value, and a round white thumb of fixed size. Other slider kinds keep the V4
 * drawing. Horizontal tracks run left to right through the vertical middle. Vertical ones run from
 * bottom to top through the horizontal middle.
 */
#include "HorizontalSliderLookAndFeel.h"

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, juce::Colour::fromString ("FF8a8a8a"));
    setColour (juce::Slider::trackColourId, juce::Colours::white);
}

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the single-value track gets the thin line; bars and multi-value sliders keep JUCE's drawing.
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    constexpr float trackWidth = 2.0f;
    const auto horizontal = slider.isHorizontal();

    // For a horizontal slider at (0, 0) sized 200 by 20, start is (0, 10) and end is (200, 10).
    // sliderPos is a pixel position along x, so the thumb sits at (sliderPos, 10). Vertical
    // sliders start at the bottom, so their white part grows upwards.
    const juce::Point<float> start (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                    horizontal ? (float) y + (float) height * 0.5f : (float) (y + height));
    const juce::Point<float> end (horizontal ? (float) (x + width) : start.x, horizontal ? start.y : (float) y);
    const juce::Point<float> thumb (horizontal ? sliderPos : start.x, horizontal ? start.y : sliderPos);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (start);
    backgroundTrack.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    juce::Path valueTrack;
    valueTrack.startNewSubPath (start);
    valueTrack.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    // The value returned as a radius is used here as the thumb's full diameter, 15 pixels.
    const auto thumbWidth = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (thumb));
}

int HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 15;
}
