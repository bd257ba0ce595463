#include "HostedLv2.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// What an LV2 host knows of the plug-in's parameters is only what the plug-in reports in its
// output events: its view must always match the plug-in's own values.
namespace
{
constexpr int blockSize = 256;
constexpr int parameterCount = 41;

class Lv2Parameters : public ::testing::Test
{
protected:
    LV2_URID urid (HostedLv2& plugin, const char* id) { return plugin.map (std::string (SOLVANE_LV2_URI) + ":" + id); }

    // The plug-in's values as it answers a patch:Get of every parameter.
    std::map<LV2_URID, float> askForAllValues (HostedLv2& plugin)
    {
        plugin.takeReportedValues();
        plugin.getAllParameters();
        plugin.run (blockSize);
        return plugin.takeReportedValues();
    }
};

// Factory preset values, as the preset table gives them.
struct PresetValues
{
    int program;
    float decay, preDelay, roomSize;
};
constexpr PresetValues brightPlateL { 5, 3.8f, 30.0f, 60.0f };
constexpr PresetValues guitarPlateM { 22, 2.0f, 18.0f, 40.0f };
} // namespace

TEST_F (Lv2Parameters, FirstBlockAndPatchGetReportEveryValue)
{
    HostedLv2 plugin (48000.0, blockSize);
    ASSERT_TRUE (plugin.isLoaded());

    plugin.run (blockSize);
    const auto first = plugin.takeReportedValues();
    EXPECT_EQ (first.size(), (size_t) parameterCount);

    const auto answered = askForAllValues (plugin);
    EXPECT_EQ (answered, first);
    // "Classic Plate S", which a new instance starts with, not the parameters' defaults.
    EXPECT_FLOAT_EQ (answered.at (urid (plugin, "decay")), 1.4f);
    EXPECT_FLOAT_EQ (answered.at (urid (plugin, "preDelay")), 10.0f);
}

// A host that sets the algorithm and other values in one cycle gets the same result whatever
// the order of its messages: the preset first, then the host's own values over it.
TEST_F (Lv2Parameters, ValuesSetWithTheAlgorithmInOneCycleStandOverThePreset)
{
    for (const bool algorithmFirst : { false, true })
    {
        HostedLv2 plugin (48000.0, blockSize);
        ASSERT_TRUE (plugin.isLoaded());
        plugin.run (blockSize);
        plugin.takeReportedValues();

        if (algorithmFirst)
            plugin.setParameter (urid (plugin, "verbAlgo"), (float) brightPlateL.program);
        plugin.setParameter (urid (plugin, "decay"), 10.0f);
        if (! algorithmFirst)
            plugin.setParameter (urid (plugin, "verbAlgo"), (float) brightPlateL.program);
        plugin.run (blockSize);

        // The values the preset wrote are reported without being asked for.
        const auto reported = plugin.takeReportedValues();
        ASSERT_TRUE (reported.count (urid (plugin, "preDelay"))) << "algorithm first: " << algorithmFirst;
        EXPECT_FLOAT_EQ (reported.at (urid (plugin, "preDelay")), brightPlateL.preDelay);
        EXPECT_FLOAT_EQ (reported.at (urid (plugin, "roomSize")), brightPlateL.roomSize);

        const auto values = askForAllValues (plugin);
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "decay")), 10.0f) << "algorithm first: " << algorithmFirst;
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "verbAlgo")), (float) brightPlateL.program);
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "preDelay")), brightPlateL.preDelay);
    }
}

TEST_F (Lv2Parameters, HostViewMatchesThePluginAfterAStateRoundTrip)
{
    HostedLv2 source (48000.0, blockSize), receiver (48000.0, blockSize);
    ASSERT_TRUE (source.isLoaded() && receiver.isLoaded());

    source.setParameter (urid (source, "verbAlgo"), 24.0f);
    source.run (blockSize);
    source.setParameter (urid (source, "decay"), 6.5f);
    source.setParameter (urid (source, "mix"), 35.0f);
    source.run (blockSize);
    const auto saved = source.save();

    // The host's view: what the receiver reported from its first block on.
    receiver.run (blockSize);
    auto hostView = receiver.takeReportedValues();
    ASSERT_EQ (receiver.restore (saved), LV2_STATE_SUCCESS);
    receiver.run (blockSize);
    for (const auto& [parameter, value] : receiver.takeReportedValues())
        hostView[parameter] = value;

    EXPECT_EQ (hostView, askForAllValues (receiver));
    EXPECT_EQ (hostView, askForAllValues (source));
}

TEST_F (Lv2Parameters, BundlePresetsLoadTheirFactoryPreset)
{
    for (const auto& preset : { brightPlateL, guitarPlateM })
    {
        HostedLv2 plugin (48000.0, blockSize);
        ASSERT_TRUE (plugin.isLoaded());
        plugin.setParameter (urid (plugin, "decay"), 9.0f);
        plugin.run (blockSize);

        ASSERT_EQ (plugin.restoreProgram (preset.program), LV2_STATE_SUCCESS);
        plugin.run (blockSize);

        const auto values = askForAllValues (plugin);
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "verbAlgo")), (float) preset.program);
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "decay")), preset.decay) << "program " << preset.program;
        EXPECT_FLOAT_EQ (values.at (urid (plugin, "roomSize")), preset.roomSize) << "program " << preset.program;
    }
}

// A preset chosen from the bundle's list and edited afterwards comes back edited when the session
// is reopened, into a new instance or the one that saved it.
TEST_F (Lv2Parameters, EditsOverABundlePresetSurviveASavedSession)
{
    for (const bool sameInstance : { false, true })
    {
        HostedLv2 source (48000.0, blockSize), reopened (48000.0, blockSize);
        ASSERT_TRUE (source.isLoaded() && reopened.isLoaded());
        ASSERT_EQ (source.restoreProgram (guitarPlateM.program), LV2_STATE_SUCCESS);
        source.run (blockSize);
        source.setParameter (urid (source, "decay"), 6.05f);
        source.run (blockSize);
        const auto saved = source.save();

        auto& target = sameInstance ? source : reopened;
        if (sameInstance)
        {
            ASSERT_EQ (target.restoreProgram (brightPlateL.program), LV2_STATE_SUCCESS);
            target.run (blockSize);
        }
        ASSERT_EQ (target.restore (saved), LV2_STATE_SUCCESS);
        target.run (blockSize);

        const auto values = askForAllValues (target);
        EXPECT_FLOAT_EQ (values.at (urid (target, "verbAlgo")), (float) guitarPlateM.program)
            << "same instance: " << sameInstance;
        EXPECT_FLOAT_EQ (values.at (urid (target, "decay")), 6.05f) << "same instance: " << sameInstance;
        EXPECT_FLOAT_EQ (values.at (urid (target, "preDelay")), guitarPlateM.preDelay)
            << "same instance: " << sameInstance;
        EXPECT_EQ (target.save(), saved) << "same instance: " << sameInstance;
    }
}
