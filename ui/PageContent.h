#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A page of the editor at its design size: the page picture with the controls laid over it. The
// editor scales it as a whole, so pictures, knobs and text grow together and stay sharp.
class PageContent : public juce::Component
{
public:
    void setPicture (const juce::Image&);

    // Called on a right-click (or its equivalent) on the page itself, not on a control.
    std::function<void()> onPopupMenu;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Image picture;
};
