#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small knobs: a red disc with a thin white rim and a white dot just inside its edge.
class DotKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DotKnobLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    const juce::Colour dotColour { juce::Colour::fromString ("FF8e0503") };
    const float rimThickness = 1.0f;
    // Both are fractions of the knob's width, so the dot scales with the knob.
    const float arcInset = 0.1f;
    const float dotSize = 0.2f;
};
