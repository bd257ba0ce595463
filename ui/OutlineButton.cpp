/*
 * Paints an outlined rounded button whose fill strength follows its state: full white when toggled
 * on, faint when pressed or hovered, and none otherwise. When disabled, everything is drawn at 40%
 * opacity. An icon, when set, replaces the text.
 */
#include "OutlineButton.h"

OutlineButton::OutlineButton (const juce::String& buttonName) : juce::Button (buttonName)
{
    // Lets the button take keyboard focus, which paintButton shows with a thicker outline.
    setWantsKeyboardFocus (true);
}

void OutlineButton::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void OutlineButton::setIcon (const juce::Path& newIcon)
{
    icon = newIcon;
    repaint();
}

void OutlineButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto lit = getToggleState();
    const auto alpha = isEnabled() ? 1.0f : 0.4f;
    // A keyboard user sees where the focus is by a heavier outline.
    const auto lineWidth = hasKeyboardFocus (false) ? 2.5f : 1.5f;
    // Inset by half the line width so that the stroke stays within the bounds.
    const auto area = getLocalBounds().toFloat().reduced (lineWidth * 0.5f);
    constexpr float cornerSize = 4.0f;

    const auto fill = lit ? 1.0f : shouldDrawButtonAsDown ? 0.3f : shouldDrawButtonAsHighlighted ? 0.15f : 0.0f;
    if (fill > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (fill * alpha));
        g.fillRoundedRectangle (area, cornerSize);
    }

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawRoundedRectangle (area, cornerSize, lineWidth);

    g.setColour ((lit ? juce::Colours::black : juce::Colours::white).withAlpha (alpha));
    if (! icon.isEmpty())
    {
        const auto iconArea = area.withSizeKeepingCentre (area.getWidth() * 0.5f, area.getHeight() * 0.5f);
        g.fillPath (icon, icon.getTransformToScaleToFit (iconArea, true));
        return;
    }

    g.setFont (font);
    // Drawn on one line, squeezed to at most 90% width before it is cut, with 2 pixels kept clear
    // on each side.
    g.drawFittedText (getButtonText(), area.toNearestInt().reduced (2, 0), juce::Justification::centred, 1, 0.9f);
}
