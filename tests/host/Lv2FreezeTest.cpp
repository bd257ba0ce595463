/*
 * Runs the built LV2 plug-in at 96 kHz on fresh noise for 64 seconds. The freeze parameter is
 * switched on within the first second through the same call a host uses to automate. The output
 * power of both channels is gathered into one level per second. Every later second must then stay
 * within 1 dB of the first whole frozen second.
 */
#include "HostedLv2.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Frozen by an LV2 host, which sets it with a patch:Set as it automates, the tail holds for a
// minute at the level it had while the host keeps playing into the plug-in.
TEST (Lv2Freeze, HoldsTheTailForAMinuteWhileTheHostPlaysOn)
{
    constexpr double rate = 96000.0;
    constexpr int blockSize = 1024;
    HostedLv2 plugin (rate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << SOLVANE_LV2_BINARY;
    const auto freeze = plugin.map (std::string (SOLVANE_LV2_URI) + ":freeze");

    juce::Random random (13);
    std::vector<double> secondLevels;
    double sum = 0.0;
    int samplesSummed = 0;
    // 64 × 96000 / 1024 gives 6000 blocks, which is 64 seconds.
    for (int block = 0; block < (int) (64.0 * rate) / blockSize; ++block)
    {
        for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
            for (auto& sample : plugin.input (channel))
                sample = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        // Block 40 begins at sample 40960, about 0.43 s in, so the freeze falls inside the first
        // measured second.
        if (block == 40)
            plugin.setParameter (freeze, 1.0f);
        plugin.run (blockSize);

        for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
            for (const auto sample : plugin.output (channel))
            {
                ASSERT_TRUE (std::isfinite (sample));
                sum += (double) sample * sample;
            }
        // 96000 / 1024 is 93.75, so each "second" closes after 94 blocks. It is normalised by its
        // real count of 96256 samples.
        if ((samplesSummed += blockSize) >= (int) rate)
        {
            // The 1e-30 keeps log10 finite if a second is all zeros, giving -300 dB instead of
            // minus infinity.
            secondLevels.push_back (10.0 * std::log10 (sum / (2.0 * samplesSummed) + 1.0e-30));
            sum = 0.0;
            samplesSummed = 0;
        }
    }

    // 6000 blocks in groups of 94 close 63 seconds.
    ASSERT_GE (secondLevels.size(), 62u) << "a minute after the freeze";
    EXPECT_GT (secondLevels[1], -60.0) << "a tail to hold";
    for (size_t second = 2; second < secondLevels.size(); ++second)
        EXPECT_NEAR (secondLevels[second], secondLevels[1], 1.0) << "second " << second;
}
