#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's default look, but every component asks for the normal mouse cursor. Showing any other
// cursor goes to the X server, which a headless test run does not have.
class CursorlessLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;
};
