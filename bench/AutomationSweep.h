#pragma once

#include "ProcessorUnderLoad.h"

#include <vector>

// Every parameter but the preset choice on its own slow sweep across its whole range, one sweep per
// second, each a step further before every block: the way dense host automation arrives.
class AutomationSweep
{
public:
    explicit AutomationSweep (ProcessorUnderLoad& load);

    // Gives every swept parameter its value for the next block.
    void advance();

private:
    std::vector<juce::RangedAudioParameter*> automated;
    float step;
    float phase = 0;
};
