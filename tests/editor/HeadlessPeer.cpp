/*
 * Implements a ComponentPeer whose only state is a bounds rectangle. Visibility, title, icon,
 * z-order, alpha and repaint requests do nothing. Coordinate conversions only offset by the
 * top-left corner of the bounds. Queries about window state give fixed answers: not minimised, not
 * full screen, always focused, no frame.
 */
#include "HeadlessPeer.h"

HeadlessPeer::HeadlessPeer (juce::Component& componentToRepresent, int styleFlagsWanted)
    : juce::ComponentPeer (componentToRepresent, styleFlagsWanted)
{}

// Any non-null handle: components ask for one before they offer accessibility handlers, and
// nothing here treats it as a native window.
void* HeadlessPeer::getNativeHandle() const
{
    return const_cast<HeadlessPeer*> (this);
}
void HeadlessPeer::setVisible (bool) {}
void HeadlessPeer::setTitle (const juce::String&) {}
void HeadlessPeer::setBounds (const juce::Rectangle<int>& newBounds, bool)
{
    bounds = newBounds;
}
juce::Rectangle<int> HeadlessPeer::getBounds() const
{
    return bounds;
}
juce::Point<float> HeadlessPeer::localToGlobal (juce::Point<float> p)
{
    // With bounds at (10, 20), the local point (5, 5) becomes (15, 25). globalToLocal undoes this.
    return p + bounds.getPosition().toFloat();
}
juce::Point<float> HeadlessPeer::globalToLocal (juce::Point<float> p)
{
    return p - bounds.getPosition().toFloat();
}
void HeadlessPeer::setMinimised (bool) {}
bool HeadlessPeer::isMinimised() const
{
    return false;
}
void HeadlessPeer::setFullScreen (bool) {}
bool HeadlessPeer::isFullScreen() const
{
    return false;
}
void HeadlessPeer::setIcon (const juce::Image&) {}
bool HeadlessPeer::contains (juce::Point<int> localPos, bool) const
{
    // localPos is relative to the peer, so it is tested against the bounds moved to the origin.
    return bounds.withZeroOrigin().contains (localPos);
}
juce::ComponentPeer::OptionalBorderSize HeadlessPeer::getFrameSizeIfPresent() const
{
    return {};
}
juce::BorderSize<int> HeadlessPeer::getFrameSize() const
{
    return {};
}
bool HeadlessPeer::setAlwaysOnTop (bool)
{
    // Reports success although nothing changes.
    return true;
}
void HeadlessPeer::toFront (bool) {}
void HeadlessPeer::toBehind (juce::ComponentPeer*) {}

// Always focused, so that a label's text editor keeps the keyboard until the test presses a key.
bool HeadlessPeer::isFocused() const
{
    return true;
}
void HeadlessPeer::grabFocus() {}

void HeadlessPeer::textInputRequired (juce::Point<int>, juce::TextInputTarget&) {}
void HeadlessPeer::repaint (const juce::Rectangle<int>&) {}
void HeadlessPeer::performAnyPendingRepaintsNow() {}
void HeadlessPeer::setAlpha (float) {}
juce::StringArray HeadlessPeer::getAvailableRenderingEngines()
{
    // Only the software renderer is offered.
    return { "Software Renderer" };
}
