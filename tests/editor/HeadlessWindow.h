#pragma once

#include "CursorlessLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component on the desktop through a HeadlessPeer and plays mouse and keyboard input
// into it the way a native window would. Positions are in the content's coordinates.
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content);
    ~HeadlessWindow() override;

    void press (juce::Point<float>);
    void dragTo (juce::Point<float>);
    void release();

    void click (juce::Point<float>);
    void doubleClick (juce::Point<float>);

    void type (const juce::String& text);
    void pressKey (int keyCode);
    void pressKey (const juce::KeyPress&);

    // Runs everything waiting on the message queue (posted key handling, async calls).
    static void dispatchPendingMessages();

private:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;
    void sendMouse (juce::Point<float>, juce::ModifierKeys, juce::int64 millisecondsLater);

    CursorlessLookAndFeel lookAndFeel;
    juce::Component& content;
    juce::Point<float> lastPosition;
};
