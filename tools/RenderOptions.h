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

    std::vector<juce::String> inputs; // none: render the built-in demo
    juce::String output;              // empty: a name derived from the input, or the demo's names
    juce::String outputDir;           // empty: beside the input, or the working folder for the demo
    juce::String preset;              // empty: the plug-in's default preset
    juce::String presetFile;          // empty: none; a user preset file to start from instead of a preset
    bool presetLevels = false;        // MIX, IN and OUT from a user preset too, instead of their start values
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value text, in order
    int blockSize = 512;
    std::optional<double> tailSeconds; // none: the tail the plug-in reports
    double tempoBpm = 120.0;           // the host's tempo the plug-in is told
    SampleFormat format = SampleFormat::int24;
    juce::String savePreset; // empty: none; the user preset file to save the sound in
    std::optional<int> jobs; // files rendered at once; none: one per core
    bool list = false;
    bool help = false;
    bool version = false;
};
