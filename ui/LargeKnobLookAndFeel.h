#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The big "Decay" knob: a red disc with a white rim and a white thumb riding on the value arc.
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
