/*
 * Draws the box as a rounded fill and an outline with a chevron at the right, and lays out the
 * text label so that it ends where the chevron's zone begins. arrowZone is the one measure that
 * drawing and layout share, so the arrow and the text never overlap.
 */
#include "CompactWhiteComboLAF.h"

CompactWhiteComboLAF::CompactWhiteComboLAF (const juce::Font& textFont) : font (textFont) {}

juce::Rectangle<float> CompactWhiteComboLAF::arrowZone (float width, float height)
{
    // The zone is 0.7 of the height wide and sits 0.15 of the height in from the right edge: for a
    // box 60 by 20 it spans x 43 to 57.
    const auto side = height * 0.7f;
    return { width - side - 0.15f * height, 0.0f, side, height };
}

void CompactWhiteComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    constexpr float cornerSize = 3.0f;
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    // The zone is shrunk by 0.15 of the height on every side to leave a margin. The chevron dips
    // and rises by a quarter of what remains of the zone's width.
    const auto zone = arrowZone ((float) width, (float) height).reduced ((float) height * 0.15f);
    const auto drop = zone.getWidth() * 0.25f;
    juce::Path chevron;
    chevron.startNewSubPath (zone.getX(), zone.getCentreY() - drop);
    chevron.lineTo (zone.getCentreX(), zone.getCentreY() + drop);
    chevron.lineTo (zone.getRight(), zone.getCentreY() - drop);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font CompactWhiteComboLAF::getComboBoxFont (juce::ComboBox& box)
{
    // The text is never larger than the given font, and on a short box it shrinks to 80% of the
    // box's height.
    return font.withHeight (juce::jmin (font.getHeight(), (float) box.getHeight() * 0.8f));
}

void CompactWhiteComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto arrowLeft = arrowZone ((float) box.getWidth(), (float) box.getHeight()).getX();
    label.setBounds (1, 1, juce::roundToInt (arrowLeft) - 1, box.getHeight() - 2);
    label.setBorderSize ({});
    label.setFont (getComboBoxFont (box));
}
