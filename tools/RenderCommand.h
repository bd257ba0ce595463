#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#include <ostream>

class SolvanePlateAudioProcessor;

// The whole program behind main(): help, the version, the parameter list, rendering a file, many
// files or the demo, saving a preset. Reports on the given streams and returns the process exit code.
class RenderCommand
{
public:
    RenderCommand (std::ostream& out, std::ostream& err);

    int run (const juce::StringArray& arguments);

private:
    void print (const juce::String& text);
    void renderFile (const RenderOptions&);
    // Returns whether every file was rendered.
    bool renderBatch (const RenderOptions&);
    void renderDemo (const RenderOptions&);
    void savePresetOnly (const RenderOptions&);
    void render (SolvanePlateAudioProcessor&, const juce::String& input, const juce::String& output,
                 const RenderOptions&);
    static void configure (SolvanePlateAudioProcessor&, const RenderOptions&);
    // Empty when the output was not clipped.
    static juce::String clippingWarning (float peak, const RenderOptions&);
    // Before anything is written: a frozen tail has no end to render to unless one is given.
    static void refuseEndlessTail (const SolvanePlateAudioProcessor&, const RenderOptions&);

    std::ostream& out;
    std::ostream& err;
};
