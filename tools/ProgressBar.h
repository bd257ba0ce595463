#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// A one-line bar on a terminal stream, redrawn only when the shown percentage changes. When it is
// disabled (the stream is not a terminal, or the job is short) it prints nothing at all.
class ProgressBar
{
public:
    ProgressBar (std::FILE* stream, const juce::String& label, bool enabled);
    ~ProgressBar();

    static bool isTerminal (std::FILE* stream);

    void update (double fraction);
    // Shown from the next update on, even when the percentage stays.
    void setLabel (const juce::String&);
    void finish();

private:
    void endLine();

    std::FILE* stream;
    juce::String label;
    bool enabled;
    int shownPercent = -1;
    bool labelChanged = false;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};
