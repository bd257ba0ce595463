/*
 * Tests the processor's frame as a host sees it: which bus layouts it accepts, its default buses,
 * its fixed property answers, and how the factory presets appear as host programs. Program calls
 * are checked to go through the verbAlgo parameter, so setCurrentProgram, getCurrentProgram and
 * the preset box stay in agreement. Out-of-range program indexes and renames are checked to be
 * ignored.
 */
#include "ParameterAccess.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Copies the given channel sets into a BusesLayout, inputs and outputs in order. An empty list
// gives no bus on that side.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.addArray (inputs.data(), (int) inputs.size());
    layout.outputBuses.addArray (outputs.data(), (int) outputs.size());
    return layout;
}
} // namespace

TEST (ProcessorFrame, AcceptsOnlyMonoOrStereoIntoStereo)
{
    SolvanePlateAudioProcessor processor;

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Only the first input and first output bus decide: the input must be mono or stereo, and the
    // output stereo. Further buses are ignored. A two-channel discrete set is refused even though
    // its channel count matches stereo.
    const Case cases[] = {
        { "mono to stereo", layoutOf ({ Set::mono() }, { Set::stereo() }), true },
        { "stereo to stereo", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "stereo to stereo, extra buses ignored",
          layoutOf ({ Set::stereo(), Set::create5point1() }, { Set::stereo(), Set::mono() }), true },
        { "stereo to mono", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "mono to mono", layoutOf ({ Set::mono() }, { Set::mono() }), false },
        { "stereo to 5.1", layoutOf ({ Set::stereo() }, { Set::create5point1() }), false },
        { "stereo to nothing", layoutOf ({ Set::stereo() }, {}), false },
        { "no input bus", layoutOf ({}, { Set::stereo() }), false },
        { "disabled input", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "LCR to stereo", layoutOf ({ Set::createLCR() }, { Set::stereo() }), false },
        { "5.1 to stereo", layoutOf ({ Set::create5point1() }, { Set::stereo() }), false },
        { "discrete 2 to stereo", layoutOf ({ Set::discreteChannels (2) }, { Set::stereo() }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (ProcessorFrame, StartsWithOneStereoInputAndOneStereoOutputBus)
{
    SolvanePlateAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // Both main buses default to two channels.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorFrame, AnswersTheHostsPropertyQueries)
{
    SolvanePlateAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Solvane Plate Reverb");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorFrame, OffersTheFactoryPresetsAsPrograms)
{
    SolvanePlateAudioProcessor processor;
    const auto* presetChoice =
        dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
    ASSERT_NE (presetChoice, nullptr);

    // One program per preset, named like the preset choice items.
    ASSERT_EQ (processor.getNumPrograms(), presetChoice->choices.size());
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_EQ (processor.getProgramName (i), presetChoice->choices[i]) << "program " << i;
    // Names outside 0 … count − 1 come back empty.
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), "");
}

// Choosing a program must do exactly what choosing the preset in the preset box does.
TEST (ProcessorFrame, ChoosingAProgramLoadsThePresetThroughItsParameter)
{
    for (const int program : { 5, 26, 1, 13 })
    {
        // Two processors with the same edit, one reached through programs and one through the
        // preset parameter.
        SolvanePlateAudioProcessor byProgram, byPresetBox;
        setPlainValue (byProgram, "decay", 9.0f);
        setPlainValue (byPresetBox, "decay", 9.0f);

        byProgram.setCurrentProgram (program);
        setPlainValue (byPresetBox, "verbAlgo", (float) program);

        EXPECT_EQ (byProgram.getCurrentProgram(), program);
        EXPECT_EQ (plainValue (byProgram, "verbAlgo"), (float) program);
        // Full equality shows setCurrentProgram took the preset parameter's path: the decay edit
        // of 9 is replaced the same way in both.
        EXPECT_EQ (allPlainValues (byProgram), allPlainValues (byPresetBox)) << "program " << program;
    }
}

TEST (ProcessorFrame, CurrentProgramFollowsThePresetParameter)
{
    SolvanePlateAudioProcessor processor;
    // A new instance reports program 0, the constructor's preset.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    setPlainValue (processor, "verbAlgo", 21.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 21);
}

// Hosts set the program they remember again after a restore or a rescan: the edits made over the
// preset stay.
TEST (ProcessorFrame, SettingTheCurrentProgramAgainKeepsTheEditsOverIt)
{
    SolvanePlateAudioProcessor processor;
    processor.setCurrentProgram (4);
    setPlainValue (processor, "decay", 11.0f);
    setPlainValue (processor, "inHiCut", 5000.0f);
    const auto edited = allPlainValues (processor);

    // Same program as the current one, handled like choosing the current preset again, so nothing
    // reloads.
    processor.setCurrentProgram (4);
    EXPECT_EQ (allPlainValues (processor), edited);
}

TEST (ProcessorFrame, IgnoresProgramsOutsideTheList)
{
    SolvanePlateAudioProcessor processor;
    processor.setCurrentProgram (7);
    const auto before = allPlainValues (processor);

    for (const int program : { -1, 27, 1000 })
    {
        processor.setCurrentProgram (program);
        // Renaming an out-of-range program is ignored as well.
        processor.changeProgramName (program, "Renamed");
    }
    // Renaming a valid program is ignored too: names stay those of the preset list, so program 7
    // remains families[2] with sizes[1].
    processor.changeProgramName (7, "Renamed");

    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.getProgramName (7), "Dark Plate M");
    EXPECT_EQ (allPlainValues (processor), before);
}
