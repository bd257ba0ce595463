/*
 * For its lifetime, installs itself as the combo box's look and feel and returns the box's parent
 * as the popup's parent. If the desktop lists no display, it adds a 1920 by 1080 screen and clears
 * the list again on destruction.
 */
#include "MenusInside.h"

#include "HeadlessWindow.h"

namespace
{
juce::Array<juce::Displays::Display>& screens()
{
    // The const_cast lets the display list be edited directly.
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}
} // namespace

MenusInside::MenusInside (juce::ComboBox& comboBox) : box (comboBox), previousLook (comboBox.getLookAndFeel())
{
    box.setLookAndFeel (this);
    // When displays already exist, they are left alone and addedScreen stays false.
    if (! screens().isEmpty())
        return;

    juce::Displays::Display screen {};
    screen.isMain = true;
    screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
    screen.scale = 1.0;
    screen.dpi = 96.0;
    screens().add (screen);
    addedScreen = true;
}

MenusInside::~MenusInside()
{
    // The list closes, and its window goes, while the look it was made with is still here.
    box.hidePopup();
    HeadlessWindow::dispatchPendingMessages();
    box.setLookAndFeel (&previousLook);
    if (addedScreen)
        screens().clear();
}

juce::Component* MenusInside::getParentComponentForMenuOptions (const juce::PopupMenu::Options&)
{
    return box.getParentComponent();
}
