/*
 * Draws the small rotary knob: a red disc, value arcs that are transparent unless a slider sets
 * its own colours, a white dot at the value's angle, and a one-pixel white rim drawn last. The
 * dot's size and the arc's inset are fractions of the knob's width, so the picture scales with it.
 */
#include "DotKnobLookAndFeel.h"

DotKnobLookAndFeel::DotKnobLookAndFeel()
{
    // The arcs stay transparent: only the disc, its rim and the dot show the value.
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}

void DotKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Inset one pixel on each side so that the rim stroked over the disc's edge stays inside the
    // component.
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (dotColour);
    g.fillEllipse (disc);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    const auto centre = bounds.getCentre();
    // For a 60-pixel knob at the origin: bounds are 40 square centred at (30, 30), radius is 16,
    // arcRadius is 16 - 0.1 * 60 = 10, and the line width is min (8, 8) = 8.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.5f;
    const auto arcRadius = radius - arcInset * (float) width;
    const auto lineW = juce::jmin (8.0f, radius * 0.5f);
    const juce::PathStrokeType stroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle,
                                 true);
    g.setColour (outline);
    g.strokePath (backgroundArc, stroke);

    // sliderPos runs from 0 to 1, so the angle moves linearly from the start angle to the end
    // angle.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // A disabled knob shows only the background arc.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (fill);
        g.strokePath (valueArc, stroke);
    }

    // The dot rides just outside the arc radius so that it sits near the rim, inside the disc.
    const auto dotDiameter = dotSize * (float) width;
    const auto dotDistance = radius + 1.0f;
    // Half pi is subtracted so that angle 0 puts the dot straight above the centre. In the
    // 60-pixel example the dot is 12 across and 17 pixels from the centre.
    const juce::Point<float> dotCentre (
        centre.x + dotDistance * std::cos (toAngle - juce::MathConstants<float>::halfPi),
        centre.y + dotDistance * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (dotCentre));

    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, rimThickness);
}
