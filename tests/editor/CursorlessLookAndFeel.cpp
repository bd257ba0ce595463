/*
 * Answers every component, whichever it is, with the normal mouse cursor.
 */
#include "CursorlessLookAndFeel.h"

juce::MouseCursor CursorlessLookAndFeel::getMouseCursorFor (juce::Component&)
{
    return juce::MouseCursor::NormalCursor;
}
