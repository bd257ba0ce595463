#include "HostBlocks.h"
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Freeze as a pad or a transition uses it: the tail held for a minute while the music goes on
// into the reverb, then let go.
namespace
{
double levelDb (const juce::AudioBuffer<float>& audio, int channel, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
    return 10.0 * std::log10 (sum / length + 1.0e-30);
}

} // namespace

// Noise plays all along; frozen after half a second, the tail keeps the level it had, second by
// second, for a minute, and none of the noise that goes on playing gets in.
TEST (Freeze, HoldsTheTailAtItsLevelForAMinuteWhileInputGoesOn)
{
    struct Case
    {
        const char* label;
        double rate;
        float roomSize, decay, modRate, modDepth;
        // With the gate on, which a frozen tail keeps open although nothing plays into it.
        bool gated = false;
    };
    const Case cases[] = {
        { "smallest plate, shortest decay", 44100.0, 0.0f, 0.1f, 0.2f, 40.0f },
        { "largest plate, longest decay", 48000.0, 100.0f, 12.0f, 0.2f, 40.0f },
        { "fast deep modulation", 96000.0, 50.0f, 2.0f, 5.0f, 100.0f },
        { "largest plate, short decay, highest rate", 192000.0, 100.0f, 0.3f, 1.0f, 70.0f },
        { "smallest plate, long decay, highest rate", 192000.0, 0.0f, 8.0f, 0.02f, 0.0f },
        { "gate on, input stopped after the freeze", 48000.0, 50.0f, 2.0f, 0.2f, 40.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, "mix", 100.0f);
        setPlainValue (processor, "roomSize", c.roomSize);
        setPlainValue (processor, "decay", c.decay);
        setPlainValue (processor, "modRate", c.modRate);
        setPlainValue (processor, "modDepth", c.modDepth);
        setPlainValue (processor, "gateOn", c.gated ? 1.0f : 0.0f);
        constexpr int blockSize = 512;
        processor.prepareToPlay (c.rate, blockSize);

        const int second = (int) c.rate;
        const int freezeAt = second / 2 / blockSize * blockSize;
        auto input = stereoNoise (62 * second, 0.25f, 3);
        if (c.gated)
            input.clear (second, 61 * second);
        auto output = playInBlocks (processor, std::move (input), blockSize,
                                    [&] (int start)
                                    {
                                        if (start == freezeAt)
                                            setPlainValue (processor, "freeze", 1.0f);
                                    });

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (channel == 0 ? "left" : "right");
            const auto held = levelDb (output, channel, second, second);
            EXPECT_GT (held, -60.0) << "a tail to hold";
            for (int from = 2 * second; from + second <= output.getNumSamples(); from += second)
                ASSERT_NEAR (levelDb (output, channel, from, second), held, 1.0) << "at " << from / second << " s";
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (channel, i)));
        }
    }
}

// Over a held tone, freezing and letting go again make no step larger than the tone's own.
TEST (Freeze, SwitchingOnAndOffDoesNotClick)
{
    constexpr double rate = 48000.0;
    for (const int blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE (blockSize);
        SolvanePlateAudioProcessor processor;
        setPlainValue (processor, "mix", 100.0f);
        processor.prepareToPlay (rate, blockSize);

        const int onAt = (int) (2.0 * rate) / blockSize * blockSize, offAt = (int) (3.0 * rate) / blockSize * blockSize;
        const auto output = playInBlocks (processor, heldTone (rate, (int) (4.0 * rate), 150.0), blockSize,
                                          [&] (int start)
                                          {
                                              if (start == onAt || start == offAt)
                                                  setPlainValue (processor, "freeze", start == onAt ? 1.0f : 0.0f);
                                          });

        const int settle = (int) (0.03 * rate);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto steady = largestStep (output, channel, onAt - (int) (0.3 * rate), onAt);
            ASSERT_GT (steady, 0.0f);
            EXPECT_LT (largestStep (output, channel, onAt, onAt + settle), 2.0f * steady) << "freezing, " << channel;
            EXPECT_LT (largestStep (output, channel, offAt, offAt + settle), 2.0f * steady) << "thawing, " << channel;
        }
    }
}

// Let go, the held tail decays at the set Decay from where it was, and the input that plays on
// through the freeze enters again.
TEST (Freeze, ThawedTailDecaysAtTheSetDecayAndInputEntersAgain)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr float decaySeconds = 2.0f;
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "mix", 100.0f);
    setPlainValue (processor, "decay", decaySeconds);
    processor.prepareToPlay (rate, blockSize);

    // Noise until 0.5 s, frozen from 0.4 s to 3 s; a tone starts at 4 s, after the tail has gone.
    const int second = (int) rate;
    auto input = stereoNoise (5 * second, 0.25f, 5);
    input.clear (second / 2, 5 * second - second / 2);
    const auto late = heldTone (rate, second, 1000.0);
    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom (channel, 4 * second, late, channel, 0, second);

    const int freezeAt = (int) (0.4 * rate) / blockSize * blockSize, thawAt = 3 * second / blockSize * blockSize;
    const auto output = playInBlocks (processor, std::move (input), blockSize,
                                      [&] (int start)
                                      {
                                          if (start == freezeAt || start == thawAt)
                                              setPlainValue (processor, "freeze", start == freezeAt ? 1.0f : 0.0f);
                                      });

    const int window = second / 10;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto held = levelDb (output, channel, thawAt - window, window);
        // A quarter of the decay time later the tail has fallen by a quarter of 60 dB.
        const auto later = levelDb (output, channel, thawAt + (int) (0.25 * decaySeconds * rate), window);
        EXPECT_NEAR (held - later, 15.0, 4.0) << channel;
        const auto beforeTone = levelDb (output, channel, 4 * second - window, window);
        EXPECT_GT (levelDb (output, channel, 4 * second + second / 2, window), beforeTone + 20.0) << "the tone enters";
    }
}
