/*
 * Tests factory preset loading. A new instance starts on the first preset, and a load writes only
 * the preset-written parameters plus the preset choice. The engine settings the audio thread reads
 * must then match the preset's own. Presets are reached either through loadPreset or by setting
 * the verbAlgo parameter, and both paths are checked for host notifications, out-of-range indexes,
 * and choosing the current preset again. Helpers set and read plain values, run silent blocks so
 * the audio path takes new settings, and measure the reverb tail after a change.
 */
#include "FactoryPresetTable.h"
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace
{
// Indexes follow the preset choice order: 4 is "Bright Plate M" and 24 is "Lo-Fi Plate S".
const PresetValues& classicPlateS = factoryPresets[0];
const PresetValues& brightPlateM = factoryPresets[4];
const PresetValues& loFiPlateS = factoryPresets[24];

// Values no preset writes, all away from their defaults so that a load that touched them shows.
const std::pair<const char*, float> untouchedEdits[] = {
    { "mix", 37 },           { "inputGain", -5.5f },   { "outputGain", 3.25f },
    { "focusStrength", 20 }, { "focusRecovery", 400 }, { "colorAir", 15 },
    { "colorWarmth", 25 },   { "pageNum", 1 },         { "inDamp", 0.77f },
    { "tankDamp", 0.66f },   { "outDamp", 0.55f },     { "dcCut", 150 },
    { "spinDiff", 0.45f },   { "spinLim", 7 },         { "wander", 0.8f },
};

// Used for prepareToPlay and for every processed block.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Throws instead of returning null, so a mistyped ID fails the test rather than dereferencing
// null.
juce::RangedAudioParameter& parameter (SolvanePlateAudioProcessor& p, const juce::String& id)
{
    auto* found = p.valueTreeState.getParameter (id);
    if (found == nullptr)
        throw std::invalid_argument (id.toStdString());
    return *found;
}

// A stored value goes through the parameter's 0 ... 1 form, so it may be off by a rounding step.
float toleranceOf (SolvanePlateAudioProcessor& p, const juce::String& id)
{
    // Range length times 1e-6; for decay that is 11.9 × 1e-6, about 1.2e-5.
    return parameter (p, id).getNormalisableRange().getRange().getLength() * 1.0e-6f;
}

// Checks both halves of a load: the written parameters by plain value, and the engine settings
// taken from currentSettings().plate.
void expectPresetLoaded (SolvanePlateAudioProcessor& p, const PresetValues& preset)
{
    // presetWrittenIds and preset.written are paired by index, so the two lists must stay in the
    // same order.
    for (size_t i = 0; i < presetWrittenCount; ++i)
        EXPECT_NEAR (plainValue (p, presetWrittenIds[i]), preset.written[i], toleranceOf (p, presetWrittenIds[i]))
            << preset.name << ": " << presetWrittenIds[i];

    // What the engine takes at the next block.
    const auto s = p.currentSettings().plate;
    const auto& e = preset.engine;
    EXPECT_FLOAT_EQ (s.inDamp, e.inDamp) << preset.name;
    EXPECT_FLOAT_EQ (s.tankDamp, e.tankDamp) << preset.name;
    EXPECT_FLOAT_EQ (s.outDamp, e.outDamp) << preset.name;
    EXPECT_FLOAT_EQ (s.dcCut, e.dcCut) << preset.name;
    EXPECT_FLOAT_EQ (s.spinDiff, e.spinDiff) << preset.name;
    EXPECT_FLOAT_EQ (s.spinLim, e.spinLim) << preset.name;
    EXPECT_FLOAT_EQ (s.wander, e.wander) << preset.name;
}

// One cleared stereo block, run so the processor's audio path takes any pending settings.
void processSilence (SolvanePlateAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void selectPreset (SolvanePlateAudioProcessor& p, int index)
{
    // Goes through the verbAlgo parameter, the path a host or the preset box uses, rather than
    // loadPreset.
    setPlainValue (p, "verbAlgo", (float) index);
}

// What the host hears about: value changes per parameter index, and gestures.
struct HostListener : juce::AudioProcessorListener
{
    // Counts notifications per parameter index, so a parameter reported twice shows up as 2.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end both count, so any gesture at all makes the total non-zero.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::map<int, int> changes;
    int gestures = 0;
};
} // namespace

TEST (Presets, NewInstanceRunsClassicPlateSOverTheParameterDefaults)
{
    SolvanePlateAudioProcessor processor;
    expectPresetLoaded (processor, classicPlateS);

    auto* algorithm = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, "verbAlgo"));
    ASSERT_NE (algorithm, nullptr);
    EXPECT_EQ (algorithm->getCurrentChoiceName(), "Classic Plate S");

    struct Case
    {
        const char* id;
        float loaded;
        float defaultValue;
    };
    // Each loaded value differs from its parameter default, e.g. decay 1.4 against 1.5, which
    // proves the constructor applied the preset over the defaults.
    const Case cases[] = {
        { "decay", 1.4f, 1.5f }, { "preDelay", 10, 0 }, { "roomSize", 30, 50 }, { "eqHiCut", 15000, 12000 }
    };
    for (const auto& c : cases)
    {
        auto& param = parameter (processor, c.id);
        EXPECT_NEAR (plainValue (processor, c.id), c.loaded, toleranceOf (processor, c.id)) << c.id;
        EXPECT_NEAR (param.convertFrom0to1 (param.getDefaultValue()), c.defaultValue, toleranceOf (processor, c.id))
            << c.id;
    }
}

TEST (Presets, LoadWritesItsValuesAndEngineSettingsAndLeavesTheRestAlone)
{
    struct Case
    {
        const char* what;
        const PresetValues& preset;
        bool playing;
    };
    const Case cases[] = {
        { "before playback", brightPlateM, false },
        { "during playback", loFiPlateS, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor processor;
        if (c.playing)
        {
            // Prepared and run once, so the load happens while the audio path is live.
            processor.prepareToPlay (sampleRate, blockSize);
            processSilence (processor);
        }

        for (const auto& [id, value] : untouchedEdits)
            setPlainValue (processor, id, value);
        // Snapshot taken after the edits, so every unwritten parameter can be compared with it
        // after the load.
        const auto before = allPlainValues (processor);

        processor.loadPreset (c.preset.index);
        // A block after the load lets the engine take the new settings before they are checked.
        if (c.playing)
            processSilence (processor);

        expectPresetLoaded (processor, c.preset);
        EXPECT_EQ (plainValue (processor, "verbAlgo"), c.preset.index) << "the preset shown is the preset playing";

        // Every ID other than the preset-written ones and the choice itself must keep its value
        // from before the load.
        std::set<juce::String> written (std::begin (presetWrittenIds), std::end (presetWrittenIds));
        written.insert ("verbAlgo");
        for (const auto& [id, value] : allPlainValues (processor))
        {
            if (written.count (id) == 0)
            {
                EXPECT_EQ (value, before.at (id)) << id;
            }
        }
    }
}

// Every preset chosen as a host or the preset box chooses it, during playback: its parameters take
// the table's values, and the engine has its own settings once the audio thread has taken them over.
TEST (Presets, EveryPresetWritesItsTableValuesAndReachesThePlayingEngine)
{
    SolvanePlateAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processSilence (processor);
    auto* algorithm = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, "verbAlgo"));
    ASSERT_NE (algorithm, nullptr);

    // Each preset follows another one, the first after the last, so every choice is a change.
    for (size_t step = 1; step <= factoryPresets.size(); ++step)
    {
        // step % N runs 1, 2, …, 26 and then 0. The first choice therefore leaves the
        // constructor's preset 0, and the last one returns to it.
        const auto& preset = factoryPresets[step % factoryPresets.size()];
        SCOPED_TRACE (preset.name);
        ASSERT_EQ (preset.index, (int) (step % factoryPresets.size()));

        selectPreset (processor, preset.index);
        // A block after each choice, so the engine settings have reached the audio path before
        // they are checked.
        processSilence (processor);

        EXPECT_EQ (algorithm->getCurrentChoiceName(), preset.name);
        expectPresetLoaded (processor, preset);
    }
}

TEST (Presets, IndexOutsideTheTableChangesNoParameterAndNoEngineSetting)
{
    // Covers both sides of the table and the int extremes.
    for (const int index : { -1, 27, INT_MIN, INT_MAX })
    {
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, "decay", 7);
        setPlainValue (processor, "inDamp", 0.2f);
        const auto before = allPlainValues (processor);
        auto engineBefore = processor.currentSettings().plate;

        processor.loadPreset (index);

        EXPECT_EQ (allPlainValues (processor), before) << index;
        auto engineAfter = processor.currentSettings().plate;
        // The change counter still advances by one even though nothing else changes. It is then
        // set back so the rest of the settings can be compared as a whole.
        EXPECT_EQ (engineAfter.changeCounter, engineBefore.changeCounter + 1) << "the tails are silenced all the same";
        engineAfter.changeCounter = engineBefore.changeCounter;
        EXPECT_EQ (engineAfter, engineBefore) << index;
    }
}

TEST (Presets, ChoosingTheCurrentPresetAgainReloadsNothing)
{
    struct Case
    {
        const char* what;
        int current;
    };
    const Case cases[] = { { "the constructor's preset", 0 }, { "a chosen preset", 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor processor;
        selectPreset (processor, c.current);
        // An edit over the preset that a reload would overwrite.
        setPlainValue (processor, "decay", 9);

        struct Counter : juce::AudioProcessorValueTreeState::Listener
        {
            void parameterChanged (const juce::String&, float) override { ++calls; }
            int calls = 0;
        } counter;
        // Registered after setup, so only the repeated selection is counted.
        processor.valueTreeState.addParameterListener ("verbAlgo", &counter);
        const auto loadsBefore = processor.currentSettings().plate.changeCounter;

        selectPreset (processor, c.current);

        // No listener call, the edit kept and no counter step together show the repeat was not
        // treated as a load.
        EXPECT_EQ (counter.calls, 0);
        EXPECT_FLOAT_EQ (plainValue (processor, "decay"), 9);
        EXPECT_EQ (processor.currentSettings().plate.changeCounter, loadsBefore) << "no load, so no silenced tail";
        processor.valueTreeState.removeParameterListener ("verbAlgo", &counter);
    }
}

TEST (Presets, HostHearsOfEveryWrittenParameterOnceAndOfNoGesture)
{
    std::set<juce::String> withAlgorithm (std::begin (presetWrittenIds), std::end (presetWrittenIds));
    withAlgorithm.insert ("verbAlgo");

    struct Case
    {
        const char* what;
        std::function<void (SolvanePlateAudioProcessor&)> action;
        std::set<juce::String> expected;
    };
    // Loading 0 into a new instance leaves verbAlgo at 0, so verbAlgo is not reported, yet each
    // written parameter is still reported once. An index outside the table reports nothing.
    const Case cases[] = {
        { "loading a different preset", [] (auto& p) { p.loadPreset (4); }, withAlgorithm },
        { "loading the values already in place",
          [] (auto& p) { p.loadPreset (0); },
          { std::begin (presetWrittenIds), std::end (presetWrittenIds) } },
        { "choosing a preset through the parameter", [] (auto& p) { selectPreset (p, 16); }, withAlgorithm },
        { "an index outside the table", [] (auto& p) { p.loadPreset (27); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor processor;
        HostListener host;
        processor.addListener (&host);

        c.action (processor);

        std::map<int, int> expectedChanges;
        // Each expected ID maps to exactly one change at its parameter index. Any other index, or
        // a second report, makes the maps differ.
        for (const auto& id : c.expected)
            expectedChanges[parameter (processor, id).getParameterIndex()] = 1;
        EXPECT_EQ (host.changes, expectedChanges);
        EXPECT_EQ (host.gestures, 0);
        processor.removeListener (&host);
    }
}

TEST (Presets, ChoosingAPresetSilencesTheRingingTail)
{
    constexpr int playingPreset = 25;

    // Plays noise into a plate, acts, then returns the level of the next silent block past its
    // first 128 samples: the output filters' memory fades within those, a tail would not. The
    // filters ahead of the tank keep a few samples of the old input, which re-excite it faintly,
    // so a silenced tail is some 30 dB down rather than gone.
    const auto tailAfter = [] (const std::function<void (SolvanePlateAudioProcessor&)>& action)
    {
        SolvanePlateAudioProcessor processor;
        // The preset is chosen before prepareToPlay, so the noise plays into preset 25's settings.
        selectPreset (processor, playingPreset);
        processor.prepareToPlay (sampleRate, blockSize);

        // The fixed seed makes the noise identical in every call, so levels compare across cases.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // 20 blocks of 512 samples at 48 kHz, about 0.21 s of noise, to excite the tank.
        for (int block = 0; block < 20; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
        }

        action (processor);

        buffer.clear();
        processor.processBlock (buffer, midi);
        // Sum of both channels' RMS over samples 128 to 511.
        return buffer.getRMSLevel (0, 128, blockSize - 128) + buffer.getRMSLevel (1, 128, blockSize - 128);
    };

    const auto ringing = tailAfter ([] (auto&) {});
    // The baseline with no action must ring; otherwise the comparisons below would prove nothing.
    ASSERT_GT (ringing, 1.0e-3f);

    struct Case
    {
        const char* what;
        std::function<void (SolvanePlateAudioProcessor&)> action;
        bool silenced;
    };
    // Out-of-range indexes silence the tail just as a real preset does, matching the counter step
    // seen when loading one. Re-choosing the current preset or editing decay leaves the tail
    // ringing.
    const Case cases[] = {
        { "another preset", [] (auto& p) { selectPreset (p, 26); }, true },
        { "an index below the table", [] (auto& p) { p.loadPreset (-1); }, true },
        { "an index above the table", [] (auto& p) { p.loadPreset (27); }, true },
        { "the current preset again", [] (auto& p) { selectPreset (p, playingPreset); }, false },
        { "an edit of the decay", [] (auto& p) { setPlainValue (p, "decay", 3); }, false },
    };

    for (const auto& c : cases)
    {
        const auto level = tailAfter (c.action);
        // Silenced means below a tenth of the ringing level, 20 dB down; kept means above half of
        // it.
        if (c.silenced)
            EXPECT_LT (level, 0.1f * ringing) << c.what;
        else
            EXPECT_GT (level, 0.5f * ringing) << c.what;
    }
}
