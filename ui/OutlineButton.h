#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A button drawn as the page's frames are: a thin white outline with rounded corners on the dark
// picture, with white text or an icon. Lit (its toggle state on) it is filled white with dark
// content, as the preset box is, so the lit one of a pair stands out at a glance.
class OutlineButton : public juce::Button
{
public:
    explicit OutlineButton (const juce::String& buttonName);

    void setFont (const juce::Font&);
    // Drawn instead of the text, fitted into the middle of the button; its proportions are kept.
    void setIcon (const juce::Path&);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Font font;
    juce::Path icon;
};
