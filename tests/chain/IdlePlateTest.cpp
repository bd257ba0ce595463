#include "HostBlocks.h"
#include "ParameterAccess.h"
#include "PlateChainProbe.h"
#include "PluginProcessor.h"
#include "SolvanePlateAudioProcessorProbe.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// A plate left silent idles: its wet path is exact silence and only its modulation moves on. It
// must sound exactly as a plate that kept running: before the tail has died away, while frozen,
// and from the first sample of the next sound on.
namespace
{
// Uniform noise of this peak has an RMS level of -18 dBFS.
constexpr float hitPeak = 0.2181f;
constexpr double hitSeconds = 0.05;

struct Rendered
{
    juce::AudioBuffer<float> idling, neverIdle;
    // Samples the idling chain spent idle, and the first of them.
    int idleSamples = 0, firstIdle = -1;
};

using Change = std::function<void (int start, PlateChainSettings&)>;

// The same audio through a chain that may idle and one that never does, block by block, with
// `change` applied to both chains' settings ahead of each block.
Rendered renderBoth (double rate, int blockSize, PlateChainSettings settings, const juce::AudioBuffer<float>& audio,
                     const Change& change = {})
{
    Rendered result { audio, audio };
    PlateChain idling, neverIdle;
    for (auto* chain : { &idling, &neverIdle })
        chain->prepare ({ rate, (juce::uint32) blockSize, 2 });
    PlateChainProbe probe (idling);
    PlateChainProbe (neverIdle).neverIdle();

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        if (change)
            change (start, settings);

        juce::AudioBuffer<float> idlingBlock (result.idling.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> neverIdleBlock (result.neverIdle.getArrayOfWritePointers(), 2, start, length);
        const auto silent = idlingBlock.getMagnitude (0, length) < PlateChain::silentInput;
        if (silent && probe.idles())
        {
            if (result.firstIdle < 0)
                result.firstIdle = start;
            result.idleSamples += length;
        }
        idling.process (idlingBlock, settings);
        neverIdle.process (neverIdleBlock, settings);
    }
    return result;
}

// -18 dBFS noise for `hitSeconds` on both sides at each of `starts`, silence elsewhere.
juce::AudioBuffer<float> hitsAt (double rate, int numSamples, std::initializer_list<int> starts)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();
    const auto length = (int) (hitSeconds * rate);
    unsigned seed = 5;
    for (const auto start : starts)
    {
        const auto hit = stereoNoise (length, hitPeak, seed++);
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom (channel, start, hit, channel, 0, std::min (length, numSamples - start));
    }
    return audio;
}

double rms (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
    return std::sqrt (sum / (2.0 * (to - from)));
}

double largestDifference (const Rendered& r, int from, int to)
{
    double largest = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs ((double) r.idling.getSample (channel, i)
                                                   - (double) r.neverIdle.getSample (channel, i)));
    return largest;
}

// The largest difference over the stretch, in decibels against the never-idle chain's RMS there.
double differenceDb (const Rendered& r, int from, int to)
{
    return 20.0 * std::log10 (largestDifference (r, from, to) / rms (r.neverIdle, from, to) + 1.0e-300);
}

PlateChainSettings wetOnly (const PlateParams& plate)
{
    PlateChainSettings settings;
    settings.plate = plate;
    settings.wetWeight = 1.0f;
    return settings;
}

PlateParams classicPlate()
{
    PlateParams plate;
    plate.roomSize = 0.45f;
    plate.decay = 2.4f;
    plate.modRate = 0.18f;
    plate.modDepth = 0.35f;
    plate.wander = 0.3f;
    return plate;
}

PlateParams deepFastModulation()
{
    PlateParams plate;
    plate.roomSize = 1.0f;
    plate.decay = 3.0f;
    plate.modRate = 5.0f;
    plate.modDepth = 1.0f;
    plate.wander = 1.0f;
    plate.spinLim = 10.0f;
    plate.spinDiff = 0.5f;
    return plate;
}

PlateParams slowDriftLongPreDelay()
{
    PlateParams plate;
    plate.roomSize = 0.8f;
    plate.decay = 1.5f;
    plate.preDelay = 200.0f;
    plate.modRate = 0.05f;
    plate.modDepth = 0.8f;
    plate.wander = 0.6f;
    return plate;
}
} // namespace

// Hits, a long silence in which the plate idles, and hits again: the wet output is exact silence
// while idle, and from the first sample of the next hit on it is what a plate that never idled
// gives, to within -120 dB of its level, at every rate and block size, for modulation fast and
// slow, with the gate, the focus and a partial mix, and with settings moved during the silence.
TEST (IdlePlate, ResumesAsThoughItHadNeverIdled)
{
    struct Case
    {
        const char* label;
        double rate;
        int blockSize;
        PlateParams plate;
        double silenceSeconds;
        std::function<void (PlateChainSettings&)> adjust = {};
        Change change = {};
    };
    const auto roomSizeMovedAt = [] (double rate)
    {
        return [at = (int) (14.0 * rate)] (int start, PlateChainSettings& s)
        {
            if (start >= at)
                s.plate.roomSize = 0.7f;
        };
    };
    const Case cases[] = {
        { "classic plate, 44.1 kHz, blocks of 512, two minutes", 44100.0, 512, classicPlate(), 120.0 },
        { "classic plate, 44.1 kHz, single samples", 44100.0, 1, classicPlate(), 12.0 },
        { "deep fast modulation, 48 kHz, blocks of 4096", 48000.0, 4096, deepFastModulation(), 20.0 },
        { "deep fast modulation, 96 kHz, blocks of 333", 96000.0, 333, deepFastModulation(), 20.0 },
        { "slow drift, 200 ms pre-delay, 192 kHz, blocks of 64", 192000.0, 64, slowDriftLongPreDelay(), 16.0 },
        { "slow drift, 192 kHz, blocks of 4096", 192000.0, 4096, slowDriftLongPreDelay(), 16.0 },
        { "gate on, 48 kHz, blocks of 256", 48000.0, 256, classicPlate(), 20.0,
          [] (PlateChainSettings& s) { s.gateOn = true; } },
        { "focus at full strength, 44.1 kHz, blocks of 128", 44100.0, 128, classicPlate(), 20.0,
          [] (PlateChainSettings& s) { s.focusStrengthPercent = 100.0f; } },
        { "every colour and cut, mix 60 %, 48 kHz, blocks of 1000", 48000.0, 1000, deepFastModulation(), 20.0,
          [] (PlateChainSettings& s)
          {
              s.wetWeight = 0.6f;
              s.airPercent = 80.0f;
              s.warmthPercent = 70.0f;
              s.cutoffs = { 6000.0f, 200.0f, 8000.0f, 150.0f };
          } },
        { "room size moved while idle, 48 kHz, blocks of 256",
          48000.0,
          256,
          classicPlate(),
          20.0,
          {},
          roomSizeMovedAt (48000.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto settings = wetOnly (c.plate);
        if (c.adjust)
            c.adjust (settings);
        const auto resumeAt = (int) ((hitSeconds + c.silenceSeconds) * c.rate) + 17;
        const auto end = resumeAt + (int) (1.5 * c.rate);
        const auto r = renderBoth (c.rate, c.blockSize, settings, hitsAt (c.rate, end, { 0, resumeAt }), c.change);

        // The tail has died away and the plate has idled for most of the silence.
        ASSERT_GT (r.idleSamples, (int) (0.5 * c.silenceSeconds * c.rate));
        if (settings.wetWeight == 1.0f)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = r.firstIdle; i < r.firstIdle + r.idleSamples; ++i)
                {
                    ASSERT_EQ (r.idling.getSample (channel, i), 0.0f) << "at " << i;
                }
        }

        // The first sample of the hit is answered at once, as ever.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto answer = r.idling.getSample (channel, resumeAt);
            EXPECT_NE (answer, 0.0f);
            EXPECT_NEAR (answer, r.neverIdle.getSample (channel, resumeAt), 1.0e-6f * std::abs (answer));
        }
        const auto difference = differenceDb (r, resumeAt, end);
        std::cout << "[          ] " << c.label << ": " << difference << " dB\n";
        EXPECT_LT (difference, -120.0);
    }
}

// Until it has fallen below -140 dBFS, the tail is the never-idle chain's to the bit, however
// long and quiet it is: a quiet hit into a 12 s decay of the largest plate.
TEST (IdlePlate, NeverCutsATailThatCanStillBeHeard)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto plate = classicPlate();
        plate.roomSize = 1.0f;
        plate.decay = 12.0f;
        auto audio = hitsAt (rate, (int) (70.0 * rate), { 0 });
        audio.applyGain (0.01f); // -58 dBFS
        const auto r = renderBoth (rate, 512, wetOnly (plate), audio);

        ASSERT_GT (r.idleSamples, 0) << "the tail dies away in the end";
        for (int i = 0; i < r.firstIdle; ++i)
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (r.idling.getSample (channel, i), r.neverIdle.getSample (channel, i)) << "at " << i;
        EXPECT_LT (largestDifference (r, r.firstIdle, audio.getNumSamples()), PlateChain::quietestWet);
    }
}

// A frozen tail is held on purpose: however long the input stays silent, the plate runs on.
TEST (IdlePlate, AFrozenPlateNeverIdles)
{
    constexpr double rate = 48000.0;
    auto settings = wetOnly (classicPlate());
    const auto r = renderBoth (rate, 256, settings, hitsAt (rate, (int) (30.0 * rate), { 0 }),
                               [] (int start, PlateChainSettings& s) { s.freeze = start >= (int) (0.2 * rate); });

    EXPECT_EQ (r.idleSamples, 0);
    EXPECT_EQ (largestDifference (r, 0, r.idling.getNumSamples()), 0.0);
    EXPECT_GT (rms (r.idling, r.idling.getNumSamples() - (int) rate, r.idling.getNumSamples()), 1.0e-4);
}

// Stages that are still moving keep the plate running until they come to rest: the gate holding
// and releasing, a long focus recovery, and the cut filters gliding to a cutoff moved during the
// silence; and the output is the never-idle chain's all along.
TEST (IdlePlate, WaitsForEveryStageToComeToRest)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* label;
        std::function<void (PlateChainSettings&)> adjust;
        Change change = {};
    };
    const Case cases[] = {
        { "gate with the longest hold and release over the shortest tail",
          [] (PlateChainSettings& s)
          {
              s.plate.decay = 0.1f;
              s.plate.roomSize = 0.0f;
              s.gateOn = true;
              s.gateHoldMs = 1000.0f;
              s.gateReleaseMs = 500.0f;
          } },
        { "focus recovering over 1.2 s",
          [] (PlateChainSettings& s)
          {
              s.focusStrengthPercent = 100.0f;
              s.focusRecoveryMs = 1200.0f;
          } },
        { "cut filters moved late in the silence", [] (PlateChainSettings&) {},
          [] (int start, PlateChainSettings& s)
          {
              if (start >= (int) (25.0 * rate))
                  s.cutoffs = { 3000.0f, 400.0f, 5000.0f, 300.0f };
          } },
        { "air and warmth switched on late in the silence", [] (PlateChainSettings&) {},
          [] (int start, PlateChainSettings& s)
          {
              if (start >= (int) (25.0 * rate))
              {
                  s.airPercent = 60.0f;
                  s.warmthPercent = 60.0f;
              }
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto settings = wetOnly (classicPlate());
        c.adjust (settings);
        // The focus's detector takes some 20 s to fall from the hit to -150 dBFS over a 1.2 s recovery.
        const auto resumeAt = (int) (30.0 * rate);
        const auto end = resumeAt + (int) rate;
        const auto r = renderBoth (rate, 256, settings, hitsAt (rate, end, { 0, resumeAt }), c.change);

        ASSERT_GT (r.idleSamples, 0);
        std::cout << "[          ] " << c.label << ": idle from " << r.firstIdle / rate << " s\n";
        EXPECT_LT (largestDifference (r, 0, resumeAt), PlateChain::quietestWet);
        EXPECT_LT (differenceDb (r, resumeAt, end), -120.0);
    }
}

// What the host sees of the plug-in stays as it was through a silence long enough to idle: every
// parameter, the latency, the tail length and the saved state.
TEST (IdlePlate, TheHostSeesNothingOfIt)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "mix", 100.0f);
    processor.prepareToPlay (rate, blockSize);
    const auto parameters = allPlainValues (processor);
    const auto latency = processor.getLatencySamples();
    const auto tail = processor.getTailLengthSeconds();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto output = playInBlocks (processor, hitsAt (rate, (int) (20.0 * rate), { 0 }), blockSize);

    // The plate idles at the end, its wet output exact silence.
    EXPECT_TRUE (SolvanePlateAudioProcessorProbe (processor).chainIdles());
    const auto lastSecond = (int) (19.0 * rate);
    EXPECT_EQ (output.getMagnitude (lastSecond, output.getNumSamples() - lastSecond), 0.0f);
    EXPECT_EQ (allPlainValues (processor), parameters);
    EXPECT_EQ (processor.getLatencySamples(), latency);
    EXPECT_EQ (processor.getTailLengthSeconds(), tail);
    juce::MemoryBlock stateAfter;
    processor.getStateInformation (stateAfter);
    EXPECT_EQ (stateAfter, state);
}
