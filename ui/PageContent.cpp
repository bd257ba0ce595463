/*
 * Paints the page picture stretched over the whole component on black, and passes popup-menu
 * clicks on the page to onPopupMenu.
 */
#include "PageContent.h"

void PageContent::setPicture (const juce::Image& newPicture)
{
    picture = newPicture;
    repaint();
}

void PageContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat());
}

void PageContent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && onPopupMenu != nullptr)
        onPopupMenu();
}
