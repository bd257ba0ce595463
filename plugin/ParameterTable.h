#pragma once

#include "dsp/PlateChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// Every parameter of the plug-in, declared once. The host's parameter list, the chain's settings
// for each block, the presets, the editor's controls and the renderer's list all come from here;
// the order is the order hosts see, and the IDs and ranges are what saved projects rely on.
enum class ParameterKind
{
    continuous, // a knob or slider with a unit
    toggle,     // a switch, off or on; its plain value is 0 or 1
    choice,     // one of its own list of items; its plain value is the index
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, defaultValue;
    const char* unit;        // as hosts show it beside the value; empty for a plain factor
    int decimals;            // of the value text
    juce::StringArray items; // the texts of a switch's or a choice's values, in index order
    bool meta = false;       // hosts keep it out of their automation lists
    // The plug-in version that added it, as hosts' version hints count: 1 for the first parameters.
    // A project saved before it existed has no value for it and opens with its default.
    int sinceVersion = 1;

    // Where the plain value goes in the chain's settings, in the unit of the stage that uses it;
    // none for what only the presets, the editor or the saved state read.
    using Route = void (*) (PlateChainSettings&, float plainValue);
    Route route = nullptr;

    static ParameterSpec continuous (const char* id, const char* name, float minimum, float maximum, float defaultValue,
                                     const char* unit, int decimals);
    static ParameterSpec toggle (const char* id, const char* name, bool defaultOn);
    static ParameterSpec choice (const char* id, const char* name, juce::StringArray items, int defaultIndex);

    // Set only by the presets, or steering other parameters rather than the sound.
    ParameterSpec hiddenFromAutomation() const;
    ParameterSpec since (int version) const;
    ParameterSpec feeds (Route) const;
};

// The rows that code names, by their index in the table; a new row needs a name here only if code
// outside the table refers to it.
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
    freeze,
    preDelaySync,
    preDelayNote,
    gateOn,
    gateThreshold,
    gateHold,
    gateRelease,
};

class ParameterTable
{
public:
    static const std::vector<ParameterSpec>& all();
    static int count() { return (int) all().size(); }
    static const ParameterSpec& spec (Parameter parameter) { return all()[(size_t) parameter]; }

    static const ParameterSpec* find (const juce::String& id);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterSpec&);

    // The readable value hosts show ("150 Hz", "2.40 s", "30 %", "−3.0 dB", "Classic Plate S"),
    // and the plain value a typed text stands for: with or without its unit, "k" for thousands,
    // a switch or a choice by its item's name or its index. Text without a number reads as 0,
    // which callers clamp.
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

    // The chain's settings as the parameters stand, each row's value through its route.
    PlateChainSettings chainSettings() const;

private:
    std::vector<std::atomic<float>*> values;
};
