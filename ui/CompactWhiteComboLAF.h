#pragma once

#include "WhiteComboLAF.h"

// A small menu such as the pre-delay's note: white as the preset box is, its text in the given
// font, and its arrow no wider than the box is high, so that a short item fits beside it.
class CompactWhiteComboLAF : public WhiteComboLAF
{
public:
    explicit CompactWhiteComboLAF (const juce::Font& textFont);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    static juce::Rectangle<float> arrowZone (float width, float height);

    juce::Font font;
};
