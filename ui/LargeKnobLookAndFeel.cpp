/*
 * Draws the large rotary knob: a red disc, value arcs that are transparent unless a slider sets
 * its own colours, a white thumb centred on the middle of the arc's stroke at the value's angle,
 * and a one-pixel white rim drawn last. Unlike the small knob, the thumb's size follows the arc's
 * line width rather than a fraction of the knob's width.
 */
#include "LargeKnobLookAndFeel.h"

LargeKnobLookAndFeel::LargeKnobLookAndFeel()
{
    // The arcs stay transparent: only the disc, its rim and the thumb show the value.
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (juce::Colour::fromString ("FF8e0503"));
    g.fillEllipse (disc);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    const auto centre = bounds.getCentre();
    // For a 100-pixel knob: bounds are 80 square, radius is 80 / 2.2, about 36.4, and the line
    // width is min (8, 18.2) = 8. arcRadius is then 32.4, so the stroke's outer edge lands on
    // radius, and the thumb is 16 across.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.2f;
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto lineW = juce::jmin (8.0f, radius * 0.5f);
    const auto arcRadius = radius - lineW * 0.5f;
    const juce::PathStrokeType stroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle,
                                 true);
    g.setColour (outline);
    g.strokePath (backgroundArc, stroke);

    // A disabled knob shows no value arc, only the background one.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (fill);
        g.strokePath (valueArc, stroke);
    }

    const auto thumbWidth = lineW * 2.0f;
    // Half pi is subtracted so that angle 0 points straight up from the centre.
    const juce::Point<float> thumbCentre (
        centre.x + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
        centre.y + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (thumbCentre));

    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, 1.0f);
}
