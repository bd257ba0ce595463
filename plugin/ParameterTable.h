#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Every parameter of the plug-in, declared once. The host's parameter list, the audio thread's
// value handles, the presets, the editor's controls and the renderer's list all come from here;
// the order is the order hosts see, and the IDs and ranges are what saved projects rely on.
enum class ParameterKind
{
    continuous, // a knob or slider with a unit
    choice,     // one of a list of names; its plain value is the index
    engineOnly, // set only by the presets, hidden from automation lists
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, defaultValue;
    const char* unit; // as hosts show it beside the value; empty for a plain factor
    int decimals;     // of the value text
};

// Indices into the table, for the handles the audio thread reads.
enum class Parameter
{
    verbAlgo,
    focusStrength,
    focusRecovery,
    preDelay,
    decay,
    diffusion,
    colorAir,
    colorWarmth,
    roomSize,
    width,
    dampingHiFreq,
    dampingHiMult,
    dampingLoFreq,
    dampingLoMult,
    modRate,
    modDepth,
    eqHiCut,
    eqLoCut,
    earlySend,
    earlyLvl,
    lateLvl,
    inHiCut,
    inLoCut,
    inputGain,
    mix,
    outputGain,
    pageNum,
    inDamp,
    tankDamp,
    outDamp,
    dcCut,
    spinDiff,
    spinLim,
    wander,
};

class ParameterTable
{
public:
    static constexpr int count = 34;

    static const std::array<ParameterSpec, count>& all();
    static const ParameterSpec& spec (Parameter parameter) { return all()[(size_t) parameter]; }

    // The names a choice parameter offers, in index order.
    static juce::StringArray choicesOf (const ParameterSpec&);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The readable value hosts show ("150 Hz", "2.40 s", "30 %", "−3.0 dB", "Classic Plate S"),
    // and the plain value a typed text stands for: with or without its unit, "k" for thousands,
    // a choice by its name or index. Text without a number reads as 0, which callers clamp.
    static juce::String textOf (const ParameterSpec&, float plainValue);
    static float valueOf (const ParameterSpec&, const juce::String& text);
};

// The current plain value of every parameter, looked up once by ID and then read by index, so
// the audio thread never searches by name.
class ParameterHandles
{
public:
    explicit ParameterHandles (juce::AudioProcessorValueTreeState&);

    float operator[] (Parameter parameter) const { return values[(size_t) parameter]->load(); }

private:
    std::array<std::atomic<float>*, ParameterTable::count> values {};
};
