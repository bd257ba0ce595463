/*
 * Loads the built VST3 bundle through JUCE's VST3 host and checks what a DAW sees: the scanned
 * description, the parameter order, bus layouts, processing, the program menu, value text and the
 * Freeze tail. The bundle is scanned once per suite into a static description. Each test makes its
 * own instance from that description with createInstance, so no state carries between tests.
 * Indices into getParameters follow the host order that InstanceListsItsParametersInOrder checks.
 */
#include "PluginPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Loads the built VST3 bundle once, the way a DAW scans and instantiates it.
class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        // A bundle must hold exactly one plug-in type; the description is copied out because the
        // OwnedArray deletes its elements when the function ends.
        format.findAllTypesForFile (found, SOLVANE_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << SOLVANE_VST3_BUNDLE;
        description = std::make_unique<juce::PluginDescription> (*found[0]);
    }

    static void TearDownTestSuite() { description.reset(); }

    // EXPECT rather than ASSERT because the function returns a value; each caller checks for null
    // itself.
    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static std::unique_ptr<juce::PluginDescription> description;
};

std::unique_ptr<juce::PluginDescription> Vst3Host::description;

using Set = juce::AudioChannelSet;

// One input and one output bus, the only shape the layout negotiation test asks about.
juce::AudioProcessor::BusesLayout layoutOf (Set input, Set output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST_F (Vst3Host, ScanShowsTheIdentityOfTheProduct)
{
    EXPECT_EQ (description->name, "Solvane Plate Reverb");
    EXPECT_EQ (description->manufacturerName, "Quillorn");
    EXPECT_EQ (description->version, "1.3.0");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    // Checked with contains rather than equality, because a VST3 category string can hold several
    // sub-categories.
    EXPECT_TRUE (description->category.contains ("Reverb")) << description->category;
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (Vst3Host, InstanceListsItsParametersInOrder)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Host order, which the other tests rely on: 0 Algorithm, 4 Decay, 16 HiCut, 24 MIX, 34
    // Freeze.
    const char* expectedNames[] = {
        "Algorithm",     "Strength", "Recovery",       "PreDelay",    "Decay",        "Diffuse",
        "Air",           "Warmth",   "Space Size",     "Space Width", "Freq",         "Mult",
        "Freq",          "Mult",     "Rate",           "Depth",       "HiCut",        "LoCut",
        "ER Send",       "ER Lvl",   "Late Lvl",       "In Hi-Cut",   "In Lo-Cut",    "IN",
        "MIX",           "OUT",      "Page",           "_i_0001",     "_i_0002",      "_i_0003",
        "_i_0004",       "_i_0005",  "_i_0006",        "_i_0007",     "Freeze",       "PreDelay Sync",
        "PreDelay Note", "Gate",     "Gate Threshold", "Gate Hold",   "Gate Release",
    };

    // The VST3 wrapper adds a bypass parameter of its own after ours, then the program choice
    // that hosts show as their preset menu.
    const auto& parameters = instance->getParameters();
    // 41 of the plug-in's own parameters, plus the bypass and Program, make 43 in all.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedNames) + 2);
    for (int i = 0; i < (int) std::size (expectedNames); ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "parameter " << i;

    // The bypass sits directly after the plug-in's own parameters, at index 41.
    EXPECT_EQ (parameters[(int) std::size (expectedNames)], instance->getBypassParameter());
    EXPECT_EQ (parameters.getLast()->getName (100), "Program");
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (Vst3Host, NegotiatesOnlyMonoOrStereoIntoStereo)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::create5point1(), Set::stereo())));
}

TEST_F (Vst3Host, ProcessesABlockOfAudio)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Cleared every block so that only the impulse in block 0 feeds the reverb, and later
        // blocks hold only its tail.
        buffer.clear();
        if (block == 0)
        {
            buffer.setSample (0, 0, 0.5f);
            buffer.setSample (1, 0, 0.5f);
        }
        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }
    instance->releaseResources();
}

TEST_F (Vst3Host, HostsPresetMenuListsAndLoadsTheFactoryPresets)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // 27 programs, one for each Algorithm value 0 ... 26.
    ASSERT_EQ (instance->getNumPrograms(), 27);
    EXPECT_EQ (instance->getProgramName (0), "Classic Plate S");
    EXPECT_EQ (instance->getProgramName (5), "Bright Plate L");
    EXPECT_EQ (instance->getProgramName (26), "Lo-Fi Plate L");

    // "Bright Plate L": Algorithm 5 of 0 ... 26, Decay 3.8 s of 0.1 ... 12 s. The plug-in's own
    // values are read back through a project saved and reopened in a second instance.
    instance->setCurrentProgram (5);
    juce::MemoryBlock project;
    instance->getStateInformation (project);
    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());

    const auto& parameters = reopened->getParameters();
    // Normalised values: Algorithm 5 / 26 ≈ 0.1923, Decay (3.8 − 0.1) / 11.9 ≈ 0.3109.
    EXPECT_NEAR (parameters[0]->getValue(), 5.0f / 26.0f, 1.0e-6f);
    EXPECT_NEAR (parameters[4]->getValue(), (3.8f - 0.1f) / 11.9f, 1.0e-6f);
    // Read from the first instance, which made the choice.
    EXPECT_EQ (instance->getCurrentProgram(), 5);
}

TEST_F (Vst3Host, HostShowsValuesWithTheirUnits)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Decay 2.4 s of 0.1 ... 12 s, HiCut 12 kHz of 1 ... 20 kHz, MIX 30 %.
    const auto& parameters = instance->getParameters();
    // (2.4 − 0.1) / 11.9 ≈ 0.1933 maps back to 2.4 s, shown with two decimals and its unit.
    EXPECT_EQ (parameters[4]->getText ((2.4f - 0.1f) / 11.9f, 100), "2.40 s");
    // 11000 / 19000 ≈ 0.5789, which gives 1 kHz + 0.5789 × 19 kHz = 12 kHz, shown to one decimal.
    EXPECT_EQ (parameters[16]->getText (11000.0f / 19000.0f, 100), "12.0 kHz");
    EXPECT_EQ (parameters[24]->getText (0.3f, 100), "30 %");
    // Parsing must accept a k suffix and give back the same normalised value as 12 kHz.
    EXPECT_NEAR (parameters[16]->getValueForText ("12k"), 11000.0f / 19000.0f, 1.0e-6f);
}

// Frozen in a host, the tail holds for a minute at the level it had while the host keeps playing
// into it, the host is told the tail never ends, and let go it ends again.
TEST_F (Vst3Host, FreezeHoldsTheTailAndTellsTheHostItNeverEnds)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    constexpr double rate = 44100.0;
    constexpr int blockSize = 4096;
    instance->prepareToPlay (rate, blockSize);
    // Index 34 is Freeze in host order; the name check guards that assumption.
    auto* freeze = instance->getParameters()[34];
    ASSERT_EQ (freeze->getName (100), "Freeze");

    // Seeded noise at ±0.25 keeps the input the same on every run.
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> secondLevels;
    double sum = 0.0;
    int samplesSummed = 0;
    // (int) (64 × 44100) / 4096 = 2822400 / 4096 = 689 blocks, just under 64 s.
    for (int block = 0; block < (int) (64.0 * rate) / blockSize; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        // Freeze engages at block 3, 12288 samples or about 0.28 s in, inside the first measured
        // level.
        if (block == 3)
            freeze->setValueNotifyingHost (1.0f);
        instance->processBlock (buffer, midi);

        // Only the left channel is measured.
        for (int i = 0; i < blockSize; ++i)
            sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        // Ten blocks are 40960 samples, short of 44100, so each level sums 11 blocks, 45056
        // samples; 689 blocks give 62 levels.
        if ((samplesSummed += blockSize) >= (int) rate)
        {
            // Mean power in dB; the 1e-30 keeps log10 finite on silence.
            secondLevels.push_back (10.0 * std::log10 (sum / samplesSummed + 1.0e-30));
            sum = 0.0;
            samplesSummed = 0;
        }
    }

    EXPECT_EQ (instance->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    ASSERT_GE (secondLevels.size(), 61u) << "a minute after the freeze";
    // Level 0 spans the moment of freezing, so level 1 is the reference and every later level must
    // stay within 1 dB of it.
    for (size_t second = 2; second < secondLevels.size(); ++second)
        EXPECT_NEAR (secondLevels[second], secondLevels[1], 1.0) << "second " << second;

    freeze->setValueNotifyingHost (0.0f);
    buffer.clear();
    // One silent block after Freeze is released lets the change reach the processor before the
    // tail length is read again.
    instance->processBlock (buffer, midi);
    // Any tail under 10 s passes; the exact length is not checked.
    EXPECT_LT (instance->getTailLengthSeconds(), 10.0);
}
