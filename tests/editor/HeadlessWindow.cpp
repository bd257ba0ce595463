/*
 * Hosts a component on the desktop through a HeadlessPeer and feeds it synthetic input. Mouse
 * events pass through the peer with timestamps from a clock shared by every window, so event
 * spacing decides whether two clicks count as one gesture. Key presses go to the peer, and the
 * message queue is drained afterwards so that posted handling runs before the test checks
 * anything.
 */
#include "HeadlessWindow.h"

#include "HeadlessPeer.h"

namespace juce
{
// JUCE's Linux message loop step; declared here because only its plug-in wrappers expose it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// A modifier set holding only the left mouse button, used for every press and drag.
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// Event times for every window in the process. A new gesture starts a second after the last
// event, far beyond the double-click interval, so separate clicks never merge.
juce::int64 lastEventTime = juce::Time::currentTimeMillis();
constexpr juce::int64 newGestureGap = 1000;
constexpr juce::int64 sameGestureGap = 20;
} // namespace

HeadlessWindow::HeadlessWindow (juce::Component& contentToShow) : content (contentToShow)
{
    // The look and feel is set before the content is added, so content with no look of its own
    // inherits this one.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    // The window is exactly the size of the content and the content sits at (0, 0), so window and
    // content coordinates are the same.
    setSize (content.getWidth(), content.getHeight());
    setVisible (true);
    // addToDesktop calls the overridden createNewPeer, so the peer is a HeadlessPeer.
    addToDesktop (0);
}

HeadlessWindow::~HeadlessWindow()
{
    // The peer goes first. The content is only referenced and not owned, so it is detached rather
    // than deleted. The look is cleared before the member it points to is destroyed.
    removeFromDesktop();
    removeChildComponent (&content);
    setLookAndFeel (nullptr);
}

juce::ComponentPeer* HeadlessWindow::createNewPeer (int styleFlags, void*)
{
    return new HeadlessPeer (*this, styleFlags);
}

void HeadlessWindow::sendMouse (juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 millisecondsLater)
{
    // The clock advances before each event, so the timestamps only ever increase.
    lastEventTime += millisecondsLater;
    lastPosition = position;
    getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 lastEventTime);
}

void HeadlessWindow::press (juce::Point<float> position)
{
    // A button-less move lands a second after the last event, then the button goes down 20 ms
    // later.
    sendMouse (position, {}, newGestureGap);
    sendMouse (position, leftButton, sameGestureGap);
}

void HeadlessWindow::dragTo (juce::Point<float> position)
{
    sendMouse (position, leftButton, sameGestureGap);
}

void HeadlessWindow::release()
{
    // The button is released at the last point pressed or dragged to.
    sendMouse (lastPosition, {}, sameGestureGap);
}

void HeadlessWindow::click (juce::Point<float> position)
{
    press (position);
    release();
}

void HeadlessWindow::doubleClick (juce::Point<float> position)
{
    click (position);
    // The second press comes 20 ms after the first release, inside the double-click interval, so
    // it registers as a second click.
    sendMouse (position, leftButton, sameGestureGap);
    release();
}

void HeadlessWindow::type (const juce::String& text)
{
    for (const auto character : text)
        getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));

    dispatchPendingMessages();
}

void HeadlessWindow::pressKey (int keyCode)
{
    pressKey (juce::KeyPress (keyCode));
}

void HeadlessWindow::pressKey (const juce::KeyPress& key)
{
    getPeer()->handleKeyPress (key);
    dispatchPendingMessages();
}

void HeadlessWindow::dispatchPendingMessages()
{
    // Passing true makes the call return false once the queue is empty, which ends the loop.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {}
}
