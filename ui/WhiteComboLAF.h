#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box: black text on white, with a white popup list, so it reads as a label over the dark artwork.
class WhiteComboLAF : public juce::LookAndFeel_V4
{
public:
    WhiteComboLAF();
};
