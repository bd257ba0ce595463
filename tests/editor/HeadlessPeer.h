#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window peer with no native window behind it. Mouse and key events handed to it travel
// through JUCE's own routing (hit testing, mouse sources, focus, key listeners), so tests can
// click, drag and type on an editor without a display.
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component&, int styleFlags);

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override;
    void setVisible (bool) override;
    void setTitle (const juce::String&) override;
    void setBounds (const juce::Rectangle<int>&, bool isNowFullScreen) override;
    juce::Rectangle<int> getBounds() const override;
    juce::Point<float> localToGlobal (juce::Point<float>) override;
    juce::Point<float> globalToLocal (juce::Point<float>) override;
    void setMinimised (bool) override;
    bool isMinimised() const override;
    void setFullScreen (bool) override;
    bool isFullScreen() const override;
    void setIcon (const juce::Image&) override;
    bool contains (juce::Point<int> localPos, bool trueIfInAChildWindow) const override;
    OptionalBorderSize getFrameSizeIfPresent() const override;
    juce::BorderSize<int> getFrameSize() const override;
    bool setAlwaysOnTop (bool) override;
    void toFront (bool takeKeyboardFocus) override;
    void toBehind (juce::ComponentPeer*) override;
    bool isFocused() const override;
    void grabFocus() override;
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override;
    void repaint (const juce::Rectangle<int>&) override;
    void performAnyPendingRepaintsNow() override;
    void setAlpha (float) override;
    juce::StringArray getAvailableRenderingEngines() override;

private:
    juce::Rectangle<int> bounds;
};
