#pragma once

#include "ProcessorUnderLoad.h"

#include <vector>

// Parameters each on its own slow sweep across their whole range, one sweep per second, each a
// step further before every block: the way dense host automation arrives.
class AutomationSweep
{
public:
    // Sweeps every parameter but the preset choice.
    explicit AutomationSweep (ProcessorUnderLoad& load);
    // Sweeps only the parameters named, so that one control's cost can be told from the others'.
    AutomationSweep (ProcessorUnderLoad& load, const juce::StringArray& parameterIds);

    // Gives every swept parameter its value for the next block.
    void advance();

private:
    std::vector<juce::RangedAudioParameter*> automated;
    float step;
    float phase = 0;
};
