#include "ParameterAccess.h"
#include "SolvanePlateDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// The presets balance dry, early and late sound for the late level of the classic plate tank,
// whose losses sit in two lumps per half. Our tank spreads its losses for an accurate decay and
// must still ring as loud: the energy of the wet impulse response after its first millisecond,
// both sides summed, for a unit impulse on both inputs, against that tank's figures with its decay
// set to give the same 1 kHz T30.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct LateLevelCase
{
    const char* name;
    int preset;
    std::optional<std::pair<const char*, float>> change;
    double classicTankDb;
};

double wetEnergyDb (const LateLevelCase& c)
{
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "verbAlgo", (float) c.preset);
    if (c.change)
        setPlainValue (processor, c.change->first, c.change->second);
    setPlainValue (processor, "mix", 100.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    // Past the engine's start-up glides, as a plug-in that has been running meets an impulse.
    const auto settlingBlocks = (int) std::ceil (SolvanePlateDSP::settlingSeconds * sampleRate / blockSize);
    for (int i = 0; i < settlingBlocks; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    const int firstMillisecond = (int) (0.001 * sampleRate);
    const int length = (int) (20.0 * sampleRate);
    double energy = 0.0;
    for (int start = 0; start < length; start += blockSize)
    {
        block.clear();
        if (start == 0)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample (channel, 0, 1.0f);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = juce::jmax (0, firstMillisecond - start); i < blockSize; ++i)
                energy += (double) block.getSample (channel, i) * block.getSample (channel, i);
    }
    return 10.0 * std::log10 (energy);
}
} // namespace

TEST (LateTailLevel, MatchesTheClassicTankAtEqualDecay)
{
    const LateLevelCase cases[] = {
        { "Classic Plate S", 0, std::nullopt, -9.78 },
        { "Classic Plate S, Decay 1 s", 0, std::make_pair ("decay", 1.0f), -10.68 },
        { "Classic Plate S, Decay 3 s", 0, std::make_pair ("decay", 3.0f), -7.39 },
        { "Classic Plate S, Decay 8 s", 0, std::make_pair ("decay", 8.0f), -3.91 },
        { "Classic Plate S, Space Size 100 %", 0, std::make_pair ("roomSize", 100.0f), -12.13 },
        { "Bright Plate L", 5, std::nullopt, -9.10 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wetEnergyDb (c), c.classicTankDb, 0.5) << c.name;
}
