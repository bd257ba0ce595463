#include "FactoryPresetTable.h"
#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Each parameter reaches the setting it is meant for and no other: the chain's settings for the
// block, the cut filters' cutoffs and the record the plate engine took, each in its stage's units.
// A parameter read from a neighbour's slot, a unit conversion applied to the wrong field or a cut
// handed to the wrong filter moves a setting that its own parameter left alone.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Fields = std::map<std::string, float>;

// Every setting the parameters drive, by a name that says where it lives.
Fields settingsOf (SolvanePlateAudioProcessor& processor)
{
    const auto c = processor.currentSettings();
    SolvanePlateAudioProcessorProbe probe (processor);
    const auto& e = probe.engineSettings();
    return {
        { "chain.inputGain", c.inputGain },
        { "chain.focusStrengthPercent", c.focusStrengthPercent },
        { "chain.focusRecoveryMs", c.focusRecoveryMs },
        { "chain.airPercent", c.airPercent },
        { "chain.warmthPercent", c.warmthPercent },
        { "chain.wetWeight", c.wetWeight },
        { "chain.outputGain", c.outputGain },
        { "chain.freeze", c.freeze ? 1.0f : 0.0f },
        { "chain.preDelaySync", c.preDelaySync ? 1.0f : 0.0f },
        { "chain.preDelayBeats", c.preDelayBeats },
        { "chain.gateOn", c.gateOn ? 1.0f : 0.0f },
        { "chain.gateThresholdDb", c.gateThresholdDb },
        { "chain.gateHoldMs", c.gateHoldMs },
        { "chain.gateReleaseMs", c.gateReleaseMs },
        // The filters by their place in the chain, not by the parameter the plug-in maps to them.
        { "cut.inHiCut", probe.inHiCutFilter().cutoff().getCurrentValue() },
        { "cut.inLoCut", probe.inLoCutFilter().cutoff().getCurrentValue() },
        { "cut.eqHiCut", probe.eqHiCutFilter().cutoff().getCurrentValue() },
        { "cut.eqLoCut", probe.eqLoCutFilter().cutoff().getCurrentValue() },
        { "engine.roomSize", e.roomSize },
        { "engine.width", e.width },
        { "engine.decay", e.decay },
        { "engine.diffusion", e.diffusion },
        { "engine.preDelay", e.preDelay },
        { "engine.modRate", e.modRate },
        { "engine.modDepth", e.modDepth },
        { "engine.earlySend", e.earlySend },
        { "engine.earlyLvl", e.earlyLvl },
        { "engine.lateLvl", e.lateLvl },
        { "engine.dampingHiMult", e.dampingHiMult },
        { "engine.dampingLoMult", e.dampingLoMult },
        { "engine.dampingHiFreq", e.dampingHiFreq },
        { "engine.dampingLoFreq", e.dampingLoFreq },
        { "engine.inDamp", e.inDamp },
        { "engine.tankDamp", e.tankDamp },
        { "engine.outDamp", e.outDamp },
        { "engine.dcCut", e.dcCut },
        { "engine.spinDiff", e.spinDiff },
        { "engine.spinLim", e.spinLim },
        { "engine.wander", e.wander },
    };
}

// A setting that follows a parameter, as the parameter's plain value times a scale, or as the
// gain of a value in decibels.
struct Drive
{
    const char* field;
    float scale = 1.0f;
    bool decibels = false;
};

struct Plumbing
{
    const char* id;
    float movedTo; // away from where a new instance has it, and from every other parameter's value
    std::vector<Drive> drives;
};

// Every parameter in host order. The preset choice drives nothing directly: it loads the preset,
// whose values then drive their own settings. The page and the seven internal parameters drive
// nothing; the engine's settings of the same names come from the presets alone. A switch's
// setting reads 1 when on.
const Plumbing plumbing[] = {
    { "verbAlgo", 8, {} },
    { "focusStrength", 45, { { "chain.focusStrengthPercent" } } },
    { "focusRecovery", 700, { { "chain.focusRecoveryMs" } } },
    { "preDelay", 120, { { "engine.preDelay" } } },
    { "decay", 4.5f, { { "engine.decay" } } },
    { "diffusion", 40, { { "engine.diffusion", 0.0095f } } },
    { "colorAir", 35, { { "chain.airPercent" } } },
    { "colorWarmth", 55, { { "chain.warmthPercent" } } },
    { "roomSize", 70, { { "engine.roomSize", 0.01f } } },
    { "width", 65, { { "engine.width", 0.01f } } },
    { "dampingHiFreq", 9000, { { "engine.dampingHiFreq" } } },
    { "dampingHiMult", 0.15f, { { "engine.dampingHiMult" } } },
    { "dampingLoFreq", 450, { { "engine.dampingLoFreq" } } },
    { "dampingLoMult", 0.35f, { { "engine.dampingLoMult" } } },
    { "modRate", 2.5f, { { "engine.modRate" } } },
    { "modDepth", 75, { { "engine.modDepth", 0.01f } } },
    { "eqHiCut", 5000, { { "cut.eqHiCut" } } },
    { "eqLoCut", 400, { { "cut.eqLoCut" } } },
    { "earlySend", 0.25f, { { "engine.earlySend" } } },
    { "earlyLvl", 0.4f, { { "engine.earlyLvl" } } },
    { "lateLvl", 0.6f, { { "engine.lateLvl" } } },
    { "inHiCut", 7000, { { "cut.inHiCut" } } },
    { "inLoCut", 250, { { "cut.inLoCut" } } },
    { "inputGain", -7.5f, { { "chain.inputGain", 1.0f, true } } },
    { "mix", 35, { { "chain.wetWeight", 0.01f } } },
    { "outputGain", 4.5f, { { "chain.outputGain", 1.0f, true } } },
    { "pageNum", 1, {} },
    { "inDamp", 0.45f, {} },
    { "tankDamp", 0.35f, {} },
    { "outDamp", 0.55f, {} },
    { "dcCut", 90, {} },
    { "spinDiff", 0.35f, {} },
    { "spinLim", 6.5f, {} },
    { "wander", 0.75f, {} },
    { "freeze", 1, { { "chain.freeze" } } },
    // Following the tempo, the engine's pre-delay becomes a 1/16 note at 120 BPM, 125 ms.
    { "preDelaySync", 1, { { "chain.preDelaySync" }, { "engine.preDelay", 125.0f } } },
    // Item 8 is "1/8", half a quarter note.
    { "preDelayNote", 8, { { "chain.preDelayBeats", 0.5f / 8.0f } } },
    { "gateOn", 1, { { "chain.gateOn" } } },
    { "gateThreshold", -55, { { "chain.gateThresholdDb" } } },
    { "gateHold", 420, { { "chain.gateHoldMs" } } },
    { "gateRelease", 130, { { "chain.gateReleaseMs" } } },
};

const Plumbing& plumbingOf (const std::string& id)
{
    for (const auto& p : plumbing)
        if (id == p.id)
            return p;
    throw std::invalid_argument (id);
}

void drive (Fields& fields, const Plumbing& p, float value)
{
    for (const auto& d : p.drives)
        fields.at (d.field) = d.decibels ? juce::Decibels::decibelsToGain (value) : value * d.scale;
}

// What moving the parameter should leave behind: the settings it drives at its new value, and for
// the preset choice, the chosen preset's values driving theirs and its own engine settings.
Fields expectedAfterMoving (const Plumbing& moved, Fields fields)
{
    drive (fields, moved, moved.movedTo);
    if (std::string (moved.id) == "verbAlgo")
    {
        const auto& preset = factoryPresets[(size_t) moved.movedTo];
        for (size_t i = 0; i < presetWrittenCount; ++i)
            drive (fields, plumbingOf (presetWrittenIds[i]), preset.written[i]);
        const auto& e = preset.engine;
        for (const auto& [field, value] : { std::pair { "engine.inDamp", e.inDamp },
                                            { "engine.tankDamp", e.tankDamp },
                                            { "engine.outDamp", e.outDamp },
                                            { "engine.dcCut", e.dcCut },
                                            { "engine.spinDiff", e.spinDiff },
                                            { "engine.spinLim", e.spinLim },
                                            { "engine.wander", e.wander } })
            fields.at (field) = value;
    }
    return fields;
}

// The settings that differ from what was expected, with both values; empty when none does. A
// driven value passes through the parameter's 0 ... 1 form, so it may be off by a rounding step.
std::string differences (const Fields& actual, const Fields& expected, const Fields& before)
{
    std::ostringstream text;
    for (const auto& [field, value] : expected)
    {
        const auto got = actual.at (field);
        const bool same =
            value == before.at (field) ? got == value : std::abs (got - value) <= 1.0e-5f * (1.0f + std::abs (value));
        if (! same)
            text << field << " is " << got << ", expected " << value << " (was " << before.at (field) << ")\n";
    }
    return text.str();
}

void processSilence (SolvanePlateAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (ParameterPlumbing, EachParameterMovesOnlyTheSettingsItDrives)
{
    SolvanePlateAudioProcessor fresh;
    const auto& hostList = fresh.getParameters();
    ASSERT_EQ ((int) std::size (plumbing), hostList.size()) << "every parameter has its row";
    for (int i = 0; i < hostList.size(); ++i)
        ASSERT_EQ (dynamic_cast<juce::RangedAudioParameter*> (hostList[i])->getParameterID(), plumbing[i].id);

    for (const auto& p : plumbing)
    {
        SCOPED_TRACE (p.id);
        SolvanePlateAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        processSilence (processor);
        ASSERT_NE (plainValue (processor, p.id), p.movedTo) << "the move must be a change";
        const auto before = settingsOf (processor);

        setPlainValue (processor, p.id, p.movedTo);
        // The first block may fade out a silenced tail and hold the engine's settings until the
        // next; the cut filters glide within it.
        processSilence (processor);
        processSilence (processor);

        EXPECT_EQ (differences (settingsOf (processor), expectedAfterMoving (p, before), before), "");
    }
}
