#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

// Turns the program's arguments into RenderOptions; throws std::runtime_error with a one-line
// message for anything it cannot make sense of.
class CommandLine
{
public:
    static RenderOptions parse (const juce::StringArray& arguments);
    static juce::String usage();

    static constexpr int maxBlockSize = 65536;
    static constexpr double maxTailSeconds = 600.0;
    static constexpr double minTempoBpm = 20.0, maxTempoBpm = 999.0;
    static constexpr int maxJobs = 1024;
};
