#include "TransparentButton.h"

TransparentButton::TransparentButton (const juce::String& buttonName) : juce::Button (buttonName) {}

void TransparentButton::paintButton (juce::Graphics&, bool, bool)
{
    // Deliberately empty: the caption underneath is part of the page picture.
}
