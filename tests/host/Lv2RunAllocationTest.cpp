#include "AllocationCounter.h"
#include "HostedLv2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Every parameter's ID, from which the LV2 wrapper builds the URI that hosts automate it by.
constexpr const char* parameterIds[] = {
    "verbAlgo",      "focusStrength", "focusRecovery", "preDelay", "decay",         "diffusion",
    "colorAir",      "colorWarmth",   "roomSize",      "width",    "dampingHiFreq", "dampingHiMult",
    "dampingLoFreq", "dampingLoMult", "modRate",       "modDepth", "eqHiCut",       "eqLoCut",
    "earlySend",     "earlyLvl",      "lateLvl",       "inHiCut",  "inLoCut",       "inputGain",
    "mix",           "outputGain",    "pageNum",       "inDamp",   "tankDamp",      "outDamp",
    "dcCut",         "spinDiff",      "spinLim",       "wander",   "freeze",        "preDelaySync",
    "preDelayNote",  "gateOn",        "gateThreshold", "gateHold", "gateRelease",
};

// LV2 hosts automate with plain values, which the plug-in clamps to each parameter's range: here
// every parameter swings between its ends from block to block, so the algorithm also loads a
// preset in every block.
TEST (Lv2Processing, AllocatesNothingWhileTheHostAutomatesEveryParameter)
{
    constexpr int blockSize = 512;
    constexpr int warmUpBlocks = 8;
    constexpr int countedBlocks = 3000;

    HostedLv2 plugin (48000.0, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << SOLVANE_LV2_BINARY;

    std::vector<LV2_URID> parameters;
    for (const auto* id : parameterIds)
        parameters.push_back (plugin.map (std::string (SOLVANE_LV2_URI) + ":" + id));

    for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            plugin.input (channel)[(size_t) i] = 0.25f * std::sin (0.05f * (float) (i * (channel + 1)));

    const auto processBlock = [&] (int block)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            plugin.setParameter (parameters[i], (block + (int) i) % 2 == 0 ? -1.0e6f : 1.0e6f);
        plugin.run (blockSize);
    };

    const auto allocations = allocationsAfterWarmUp (warmUpBlocks, countedBlocks, processBlock);

    EXPECT_EQ (allocations, 0u) << "over " << countedBlocks << " blocks";
    for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
        for (const auto sample : plugin.output (channel))
            ASSERT_TRUE (std::isfinite (sample));
}
