#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Everything the command line asks for, in plain form. Paths are made absolute against the
// working folder when they are parsed but keep their '..' and links, which only the file system
// can resolve correctly.
struct RenderOptions
{
    enum class SampleFormat
    {
        int24,
        float32
    };

    juce::String input;     // empty: render the built-in demo
    juce::String output;    // empty: a name derived from the input, or the demo's names
    juce::String outputDir; // empty: beside the input, or the working folder for the demo
    juce::String preset;    // empty: the plug-in's default preset
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value text, in order
    int blockSize = 512;
    std::optional<double> tailSeconds; // none: the tail the plug-in reports
    SampleFormat format = SampleFormat::int24;
    bool list = false;
    bool help = false;
};
