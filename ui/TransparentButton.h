#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A click area over a caption that the background picture already draws.
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& buttonName);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
