#pragma once

#include "ui/WhiteComboLAF.h"

// While it lives, a combo box opens its list inside the box's parent instead of in a window of its
// own, which a run without a display cannot make, and a snapshot of the editor shows the list. The
// look stays the preset box's. The desktop has a screen meanwhile, if it had none, for the list to
// be placed on.
class MenusInside : public WhiteComboLAF
{
public:
    explicit MenusInside (juce::ComboBox&);
    ~MenusInside() override;

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

private:
    juce::ComboBox& box;
    juce::LookAndFeel& previousLook;
    bool addedScreen = false;
};
