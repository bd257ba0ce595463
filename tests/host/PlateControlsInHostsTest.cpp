#include "HostedPlate.h"
#include "SignalSteps.h"
#include "SnareHits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

// Freeze, the gate and the synced pre-delay in the built VST3 and LV2 bundles, set and timed the
// way each format's hosts do it, at the rates and block sizes hosts use.
namespace
{
using Format = HostedPlate::Format;

struct HostSetting
{
    Format format;
    double rate;
    int blockSize;
};

const HostSetting hostSettings[] = {
    { Format::vst3, 44100.0, 1 },   { Format::lv2, 44100.0, 1 },   { Format::lv2, 48000.0, 4096 },
    { Format::vst3, 96000.0, 333 }, { Format::lv2, 192000.0, 64 }, { Format::vst3, 192000.0, 4096 },
};

std::string labelOf (const HostSetting& setting)
{
    return std::string (nameOf (setting.format)) + " at " + std::to_string ((int) setting.rate) + " Hz in blocks of "
           + std::to_string (setting.blockSize);
}

int roundedToBlock (double seconds, const HostSetting& setting)
{
    return (int) (seconds * setting.rate) / setting.blockSize * setting.blockSize;
}

double levelDb (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (channel, from, to - from), -300.0f);
}

// Index of "Classic Plate L" among the factory presets.
constexpr int classicPlateL = 2;
} // namespace

// Over a held tone, freezing and letting go again make no step larger than twice the tone's own;
// the tone stops while frozen, and the tail keeps the level it had while the tone still played.
TEST (PlateInHosts, FreezingAndThawingAHeldToneDoesNotClick)
{
    for (const auto& setting : hostSettings)
    {
        SCOPED_TRACE (labelOf (setting));
        auto plate = HostedPlate::load (setting.format, setting.rate, setting.blockSize);
        ASSERT_NE (plate, nullptr);
        plate->set ("mix", 100.0f);

        const int onAt = roundedToBlock (2.0, setting), offAt = roundedToBlock (3.0, setting);
        auto tone = heldTone (setting.rate, (int) (4.0 * setting.rate), 150.0);
        const int stopsAt = (int) (2.5 * setting.rate);
        tone.clear (stopsAt, tone.getNumSamples() - stopsAt);
        const auto output = plate->play (std::move (tone), setting.blockSize,
                                         [&] (int start)
                                         {
                                             if (start == onAt || start == offAt)
                                                 plate->set ("freeze", start == onAt ? 1.0f : 0.0f);
                                         });

        const int settle = (int) (0.03 * setting.rate);
        for (const int channel : { 0, 1 })
        {
            const auto steady = largestStep (output, channel, onAt - (int) (0.3 * setting.rate), onAt);
            ASSERT_GT (steady, 0.0f);
            EXPECT_LT (largestStep (output, channel, onAt, onAt + settle), 2.0f * steady) << "freezing, " << channel;
            EXPECT_LT (largestStep (output, channel, offAt, offAt + settle), 2.0f * steady) << "thawing, " << channel;

            const int tenthOfASecond = (int) (0.1 * setting.rate);
            EXPECT_NEAR (levelDb (output, channel, offAt - 3 * tenthOfASecond, offAt),
                         levelDb (output, channel, onAt + tenthOfASecond, onAt + 4 * tenthOfASecond), 1.0)
                << "held, " << channel;
        }
    }
}

// Snare hits every half second through "Classic Plate L", all wet, the gate holding 200 ms: within
// the release after the hold the reverb falls at least 60 dB below its level after the hit, where
// ungated it rings on, and neither opening nor closing steps further than the ungated reverb does.
TEST (PlateInHosts, GatedPlateClosesAfterEachSnareHitWithoutAClick)
{
    constexpr int numHits = 4;
    constexpr float thresholdDb = -40.0f, holdMs = 200.0f, releaseMs = 60.0f;
    for (const auto& setting : hostSettings)
    {
        SCOPED_TRACE (labelOf (setting));
        const SnareHits snare (setting.rate);
        const auto hits = snare.play (numHits, SnareHits::firstHitSeconds + numHits * SnareHits::hitEverySeconds);
        const auto render = [&] (bool gateOn)
        {
            auto plate = HostedPlate::load (setting.format, setting.rate, setting.blockSize);
            if (plate == nullptr)
                return juce::AudioBuffer<float>();
            plate->loadProgram (classicPlateL);
            plate->set ("mix", 100.0f);
            plate->set ("gateThreshold", thresholdDb);
            plate->set ("gateHold", holdMs);
            plate->set ("gateRelease", releaseMs);
            plate->set ("gateOn", gateOn ? 1.0f : 0.0f);
            return plate->play (hits, setting.blockSize);
        };
        const auto gated = render (true), ungated = render (false);
        ASSERT_EQ (gated.getNumSamples(), hits.getNumSamples());

        for (int hit = 0; hit < numHits; ++hit)
        {
            SCOPED_TRACE ("hit " + std::to_string (hit));
            const int start = snare.start (hit), next = snare.start (hit + 1);
            const int holdEnds = snare.lastAbove (hits, hit, thresholdDb) + snare.samplesIn (0.001 * holdMs);
            const int closedBy = holdEnds + snare.samplesIn (0.001 * releaseMs);
            const int opening = start - snare.samplesIn (0.002), opened = start + snare.samplesIn (0.005);
            const int closing = holdEnds - snare.samplesIn (0.002), closed = closedBy + snare.samplesIn (0.002);
            for (const int channel : { 0, 1 })
            {
                SCOPED_TRACE ("channel " + std::to_string (channel));
                const auto afterTheHit = gated.getMagnitude (channel, start, holdEnds - start);
                ASSERT_GT (afterTheHit, 0.01f);
                EXPECT_LE (gated.getMagnitude (channel, closedBy, next - closedBy), 1.0e-3f * afterTheHit);
                EXPECT_GT (ungated.getMagnitude (channel, closedBy, next - closedBy), 0.1f * afterTheHit);
                EXPECT_LE (largestStep (gated, channel, opening, opened),
                           2.0f * largestStep (ungated, channel, opening, opened))
                    << "opening";
                EXPECT_LE (largestStep (gated, channel, closing, closed),
                           2.0f * largestStep (ungated, channel, closing, closed))
                    << "closing";
            }
        }
    }
}

namespace
{
// Samples from a left impulse to its first early reflection on the left, the first sample louder
// than a tenth of the direct part's peak once that has died away; -1 if there is none. The late
// sound is off; a tempo, if any, is told once as the transport starts rolling, as LV2 hosts do,
// and VST3 hosts tell it with every block.
int firstReflection (Format format, std::optional<double> tempo, bool synced)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, impulseAt = 4800;
    auto plate = HostedPlate::load (format, rate, blockSize);
    if (plate == nullptr)
    {
        ADD_FAILURE() << "cannot load the " << nameOf (format) << " bundle";
        return -1;
    }
    for (const auto& [id, value] : { std::pair { "mix", 100.0f },
                                     { "lateLvl", 0.0f },
                                     { "eqHiCut", 20000.0f },
                                     { "eqLoCut", 20.0f },
                                     { "preDelay", 0.0f } })
        plate->set (id, value);
    if (synced)
    {
        plate->set ("preDelaySync", 1.0f);
        plate->set ("preDelayNote", 8.0f); // "1/8"
    }
    if (tempo)
        plate->tellTempo (*tempo);

    juce::AudioBuffer<float> impulse (2, impulseAt + (int) (0.5 * rate));
    impulse.clear();
    impulse.setSample (0, impulseAt, 1.0f);
    const auto output = plate->play (impulse, blockSize);

    constexpr int directPart = 32;
    const auto direct = output.getMagnitude (0, impulseAt, directPart);
    for (int i = impulseAt + directPart; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (0, i)) > 0.1f * direct)
            return i - impulseAt;
    return -1;
}
} // namespace

// With the pre-delay synced to a 1/8 note, the first reflection comes the note's length at the
// host's tempo later than with no pre-delay at all, 120 BPM while the host tells no tempo; the
// longer times lie beyond PreDelay's own 250 ms.
TEST (PlateInHosts, TheTransportsTempoTimesTheSyncedPreDelay)
{
    struct Case
    {
        std::optional<double> tempo;
        double expectedMs;
    };
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        SCOPED_TRACE (nameOf (format));
        const auto unDelayed = firstReflection (format, 100.0, false);
        ASSERT_GT (unDelayed, 0);
        for (const auto& c : { Case { 100.0, 300.0 }, Case { 75.0, 400.0 }, Case { std::nullopt, 250.0 } })
        {
            SCOPED_TRACE (c.tempo ? std::to_string (*c.tempo) + " BPM" : std::string ("no tempo"));
            EXPECT_NEAR (firstReflection (format, c.tempo, true) - unDelayed, c.expectedMs * 48.0, 1.0);
        }
    }
}
