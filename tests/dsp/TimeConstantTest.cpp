#include "PlateChainProbe.h"
#include "SolvanePlateDSPProbe.h"
#include "StageProbes.h"
#include "StageSpec.h"
#include "StereoNoise.h"
#include "dsp/PlateChain.h"
#include "dsp/WetGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// Every smoother, glide, fade and detector on the audio path takes its own time at each common host
// rate. Each stage is driven through its own interface and its step response measured, then held to
// that time within 20 %: a glide slowed down or turned into a step misses it at every rate, and a
// time counted at one fixed rate whatever the stage was prepared for misses it at the others.
namespace
{
// What a stage does after one change: one value per sample from the first sample after it, the
// value it leaves and the value it heads for.
struct StepResponse
{
    double from = 0.0, to = 0.0;
    std::vector<double> values;
};

// Samples until the response has first gone `fraction` of its way, the sample that gets there included.
double samplesToCover (const StepResponse& response, double fraction)
{
    for (size_t i = 0; i < response.values.size(); ++i)
        if ((response.values[i] - response.from) / (response.to - response.from) >= fraction)
            return (double) i + 1.0;
    return std::numeric_limits<double>::infinity();
}

enum class Shape
{
    onePole,    // timed by its time constant: 63 % of the way
    linearRamp, // timed by its whole length, read off its 10 % and 90 % points so that neither end needs hitting
    arrival,    // timed by when it gets all the way
};

double measuredSeconds (const StepResponse& response, Shape shape, double sampleRate)
{
    switch (shape)
    {
        case Shape::onePole: return samplesToCover (response, 1.0 - std::exp (-1.0)) / sampleRate;
        case Shape::linearRamp:
            return (samplesToCover (response, 0.9) - samplesToCover (response, 0.1)) / 0.8 / sampleRate;
        case Shape::arrival: break;
    }
    return samplesToCover (response, 1.0) / sampleRate;
}

// The gain of `changed` against `reference` at each sample, least squares over the samples within
// `halfWindow` of it, so that a reference passing through zero does not matter.
std::vector<double> gainAgainst (const std::vector<float>& changed, const std::vector<float>& reference, int halfWindow)
{
    const auto length = (int) changed.size();
    std::vector<double> gains ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        double cross = 0.0, power = 0.0;
        for (int j = std::max (0, i - halfWindow); j <= std::min (length - 1, i + halfWindow); ++j)
        {
            cross += (double) changed[(size_t) j] * reference[(size_t) j];
            power += (double) reference[(size_t) j] * reference[(size_t) j];
        }
        gains[(size_t) i] = cross / power;
    }
    return gains;
}

std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
}

// The engine's output after one level or its width moves, against a twin engine whose settings stay:
// with the other level at 0, their ratio (of the left channels, or for the width of left minus right)
// is the moving smoother's value.
StepResponse engineStep (double sampleRate, const PlateParams& settings, float PlateParams::*field, float to,
                         bool stereoDifference)
{
    SolvanePlateDSP steady, changed;
    for (auto* engine : { &steady, &changed })
    {
        // Applied before preparing, the settings are in force from the first sample.
        engine->settings = settings;
        engine->applySettings();
        engine->prepare (stageSpec (sampleRate, 2));
    }

    const auto render = [stereoDifference] (SolvanePlateDSP& engine, const juce::AudioBuffer<float>& send)
    {
        juce::AudioBuffer<float> wet (2, send.getNumSamples());
        engine.process (wet, send);
        if (stereoDifference)
            wet.addFrom (0, 0, wet, 1, 0, wet.getNumSamples(), -1.0f);
        return channelOf (wet, 0);
    };
    const auto ringing = stereoNoise ((int) (0.05 * sampleRate), 0.1f, 3);
    render (steady, ringing);
    render (changed, ringing);

    changed.settings.*field = to;
    changed.settings.changeCounter++;
    changed.applySettings();

    const auto after = stereoNoise ((int) (0.025 * sampleRate), 0.1f, 4);
    const auto from = settings.*field;
    StepResponse response { from, to, gainAgainst (render (changed, after), render (steady, after), 4) };
    for (auto& value : response.values)
        value *= from;
    return response;
}

// A tank ringing at one size is set to another. An impulse sent into it `sentAt` samples later reaches
// the left output first through a tap on the right-hand A delay, after that tap's length: the
// diffusers and the all-pass ahead of it pass part of every sample straight through. When it arrives
// (its centre, in samples after the change) and how long it took is where the tap stood.
struct Reflection
{
    double arrival, delay;
};

Reflection firstReflection (double sampleRate, float fromSize, float toSize, int sentAt)
{
    fv3::strev_f tank;
    tank.setSampleRate ((float) sampleRate);
    // Without its noise the all-pass passes the impulse at the same strength whenever it comes.
    tank.setmodulationnoise2 (0.0f);
    tank.setRSFactor (fromSize);

    constexpr int block = SolvanePlateDSP::maxSubBlock;
    const int length = sentAt + (int) (0.015 * sampleRate);
    std::vector<float> input ((size_t) (length + block), 0.0f), left (input.size()), right (input.size());
    // A tank that has sounded glides to a new size rather than taking it at once.
    tank.processreplace (input.data(), input.data(), left.data(), right.data(), block);
    tank.setRSFactor (toSize);

    input[(size_t) sentAt] = 1.0f;
    for (int start = 0; start < length; start += block)
        tank.processreplace (input.data() + start, input.data() + start, left.data() + start, right.data() + start,
                             std::min (block, length - start));

    // Before the reflection the output holds only the impulse itself, passed through dry.
    double loudest = 0.0;
    for (int i = sentAt + 1; i < length; ++i)
        loudest = std::max (loudest, (double) std::abs (left[(size_t) i]));
    int first = sentAt + 1;
    while (std::abs (left[(size_t) first]) < 0.01 * loudest)
        ++first;

    double moment = 0.0, mass = 0.0;
    for (int i = first - 2; i < first + 8; ++i)
    {
        moment += i * (double) left[(size_t) i];
        mass += left[(size_t) i];
    }
    const auto arrival = moment / mass;
    return { arrival, arrival - sentAt };
}

// The tap's length over the glide, from the delays of impulses sent every half millisecond, each into
// a tank of its own so that no reflection of one blurs the next; until 70 % of the way, or a
// third of a second.
StepResponse tankGlide (double sampleRate)
{
    // A small change: larger ones glide at a bounded speed, to keep the bend in pitch moderate.
    constexpr float fromSize = 0.5f, toSize = 0.52f;
    StepResponse response { firstReflection (sampleRate, fromSize, fromSize, 0).delay,
                            firstReflection (sampleRate, toSize, toSize, 0).delay,
                            {} };
    const auto step = (int) (0.0005 * sampleRate);
    for (int sentAt = 0; sentAt < (int) (sampleRate / 3.0); sentAt += step)
    {
        const auto reflection = firstReflection (sampleRate, fromSize, toSize, sentAt);
        response.values.resize ((size_t) reflection.arrival,
                                response.values.empty() ? response.from : response.values.back());
        response.values.push_back (reflection.delay);
        if ((reflection.delay - response.from) / (response.to - response.from) > 0.7)
            break;
    }
    return response;
}

// The first input diffuser's coefficient, sample by sample, as Diffuse moves it from 0.75 to 0.3 in a
// tank that is ringing.
StepResponse tankGainGlide (double sampleRate)
{
    fv3::strev_f tank;
    tank.setSampleRate ((float) sampleRate);
    tank.setidiffusion1 (0.75f);
    const auto ringing = stereoNoise ((int) (0.05 * sampleRate), 0.1f, 3);
    std::vector<float> left ((size_t) ringing.getNumSamples()), right (left.size());
    for (int start = 0; start < ringing.getNumSamples(); start += SolvanePlateDSP::maxSubBlock)
    {
        const auto n = std::min (SolvanePlateDSP::maxSubBlock, ringing.getNumSamples() - start);
        tank.processreplace (ringing.getReadPointer (0, start), ringing.getReadPointer (1, start), left.data() + start,
                             right.data() + start, n);
    }

    tank.setidiffusion1 (0.3f);
    StepResponse response { 0.75, 0.3, {} };
    float in = 0.0f, outL = 0.0f, outR = 0.0f;
    for (int i = 0; i < (int) (0.01 * sampleRate); ++i)
    {
        tank.processreplace (&in, &in, &outL, &outR, 1);
        response.values.push_back (tank.inputDiffusion1Now());
    }
    return response;
}

// Early reflections whose setting (`change`) moves from `from` to `to` while a tone plays, against
// two that keep it, the old one and the new one from the start: the changed one's departure from the
// first, as a share of the second's, is how far it has faded into the new setting.
using EarlySetter = void (fv3::earlyref_f::*) (float);

StepResponse earlyCrossFade (double sampleRate, EarlySetter change, float from, float to)
{
    fv3::earlyref_f old, fresh, changed;
    for (auto* early : { &old, &fresh, &changed })
        early->setSampleRate ((float) sampleRate);
    (old.*change) (from);
    (changed.*change) (from);
    (fresh.*change) (to);

    // Far from the wet path's all-pass corners, whose phase would smear the fade in time.
    const auto tone = [sampleRate] (int first, int length)
    {
        std::vector<float> samples ((size_t) length);
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] =
                0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 5000.0 * (first + i) / sampleRate);
        return samples;
    };
    const auto run = [] (fv3::earlyref_f& early, const std::vector<float>& input)
    {
        std::vector<float> left (input.size()), right (input.size());
        early.processreplace (input.data(), input.data(), left.data(), right.data(), (long) input.size());
        return left;
    };

    // Longer than the longest tap and pre-delay.
    const int ringing = (int) (0.2 * sampleRate), length = (int) (0.03 * sampleRate);
    for (auto* early : { &old, &fresh, &changed })
        run (*early, tone (0, ringing));
    (changed.*change) (to);

    const auto input = tone (ringing, length);
    const auto before = run (old, input);
    auto departure = run (changed, input);
    auto whole = run (fresh, input);
    for (size_t i = 0; i < input.size(); ++i)
    {
        departure[i] -= before[i];
        whole[i] -= before[i];
    }
    return { 0.0, 1.0, gainAgainst (departure, whole, (int) (0.000125 * sampleRate)) };
}

// What `read` finds in a ringing engine, sample by sample, once its damping jumps from the default
// to `to`: the high band's gain as Mult goes to 1, the tank input filter's first coefficient as Freq
// falls from 12 kHz to 3 kHz.
std::vector<double> dampingGlide (double sampleRate, const PlateParams& to,
                                  const std::function<double (const SolvanePlateDSPProbe&)>& read)
{
    SolvanePlateDSP engine;
    engine.prepare (stageSpec (sampleRate, 2));
    const auto ringing = stereoNoise ((int) (0.05 * sampleRate), 0.1f, 3);
    juce::AudioBuffer<float> wet (2, ringing.getNumSamples());
    engine.applySettings();
    engine.process (wet, ringing);

    engine.settings = to;
    engine.applySettings();
    const SolvanePlateDSPProbe probe (engine);
    std::vector<double> values;
    const auto quiet = stereoNoise (1, 0.1f, 4);
    juce::AudioBuffer<float> oneSample (2, 1);
    for (int i = 0; i < (int) (0.03 * sampleRate); ++i)
    {
        engine.process (oneSample, quiet);
        values.push_back (read (probe));
    }
    return values;
}

PlateParams dampedFrom (PlateParams settings, float hiMult, float hiFreq)
{
    settings.dampingHiMult = hiMult;
    settings.dampingHiFreq = hiFreq;
    return settings;
}

StepResponse bandSplitGlide (double sampleRate)
{
    auto values = dampingGlide (sampleRate, dampedFrom ({}, 1.0f, 12000.0f),
                                [] (const SolvanePlateDSPProbe& probe) { return (double) probe.highBandGain(); });
    return { juce::Decibels::decibelsToGain (-3.0 * PlateParams {}.dampingHiMult), values.back(), values };
}

StepResponse inputFilterGlide (double sampleRate)
{
    const auto firstCoefficient = [] (const SolvanePlateDSPProbe& probe)
    { return (double) probe.tankInputCoefficients (0)[0]; };
    SolvanePlateDSP reference;
    reference.settings = dampedFrom ({}, PlateParams {}.dampingHiMult, PlateParams {}.dampingHiFreq);
    reference.prepare (stageSpec (sampleRate, 2));
    auto values = dampingGlide (sampleRate, dampedFrom ({}, PlateParams {}.dampingHiMult, 3000.0f), firstCoefficient);
    return { firstCoefficient (SolvanePlateDSPProbe (reference)), values.back(), values };
}

// The chain's output as its tails are cleared after a fade, against a chain that keeps its tail (for
// the fade out) and one whose engine is silenced at the same moment without a fade (for the fade back
// in): the ratio is the fade's gain.
StepResponse tailFade (double sampleRate, bool fadingIn)
{
    constexpr int blockSize = 64;
    PlateChain faded, steady, cleared;
    for (auto* chain : { &faded, &steady, &cleared })
        chain->prepare (stageSpec (sampleRate, 2, blockSize));

    // A preset load reaches the chain as a new count of loads.
    PlateChainSettings settings, afterALoad;
    afterALoad.plate.changeCounter = settings.plate.changeCounter + 1;
    const auto noise = stereoNoise ((int) (0.2 * sampleRate), 0.25f, 5);
    const int changeAt = noise.getNumSamples() / 2 / blockSize * blockSize;
    std::vector<float> fadedOut, steadyOut, clearedOut;
    int fadeInStart = -1;
    for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
    {
        const bool recording = start >= changeAt;

        for (auto [chain, output] : { std::pair { &faded, &fadedOut }, std::pair { &steady, &steadyOut },
                                      std::pair { &cleared, &clearedOut } })
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, noise, channel, start, blockSize);
            chain->process (block, chain == &faded && recording ? afterALoad : settings);
            if (recording)
                output->insert (output->end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        // The block in which the fade out ends leaves silence behind and clears the tails.
        if (recording && fadeInStart < 0 && fadedOut.back() == 0.0f)
        {
            PlateChainProbe (cleared).engine().clearTails();
            fadeInStart = (int) fadedOut.size();
        }
    }

    if (fadeInStart < 0)
        return { 1.0, 0.0, {} };
    if (! fadingIn)
        return { 1.0, 0.0,
                 gainAgainst ({ fadedOut.begin(), fadedOut.begin() + fadeInStart },
                              { steadyOut.begin(), steadyOut.begin() + fadeInStart }, 4) };
    return { 0.0, 1.0,
             gainAgainst ({ fadedOut.begin() + fadeInStart, fadedOut.end() },
                          { clearedOut.begin() + fadeInStart, clearedOut.end() }, 4) };
}

// A cut's answer to an impulse from silence is the first coefficient of the design in force at that
// sample, which moves with the cutoff: here `delay` samples after the cutoff, settled at `from`, is
// set to `to`.
template <bool isHighPass>
double impulseAnswer (double sampleRate, float from, float to, int delay)
{
    CutEQ<float, isHighPass> cut;
    cut.prepare (stageSpec (sampleRate, 1));
    cut.setCutoff (from);
    juce::AudioBuffer<float> silence (1, (int) (0.01 * sampleRate));
    silence.clear();
    cut.process (silence);

    cut.setCutoff (to);
    juce::AudioBuffer<float> block (1, delay + 1);
    block.clear();
    block.setSample (0, delay, 1.0f);
    cut.process (block);
    return block.getSample (0, delay);
}

// That coefficient at each sample as a cut glides from one cutoff to another. It follows the cutoff
// but not in proportion, so only the moment it arrives tells the glide's length.
template <bool isHighPass>
StepResponse cutGlide (double sampleRate, float from, float to)
{
    StepResponse response { impulseAnswer<isHighPass> (sampleRate, from, from, 0),
                            impulseAnswer<isHighPass> (sampleRate, to, to, 0),
                            {} };
    for (int delay = 0; delay < (int) (0.03 * sampleRate); ++delay)
        response.values.push_back (impulseAnswer<isHighPass> (sampleRate, from, to, delay));
    return response;
}

// The focus detector's level as the key steps from silence to 0.5 or, settled there, back to silence.
StepResponse detectorStep (double sampleRate, float recoveryMs, bool rising)
{
    FocusDucker focus;
    focus.prepare (stageSpec (sampleRate, 1));
    focus.setParameters (50.0f, recoveryMs);
    juce::AudioBuffer<float> wet (1, 1), key (1, 1);
    const auto run = [&] (float level)
    {
        key.setSample (0, 0, level);
        wet.setSample (0, 0, 0.0f);
        focus.process (wet, key);
        return (double) FocusDuckerProbe::detectors (focus).front().envelope;
    };

    constexpr float keyLevel = 0.5f;
    if (! rising)
        for (int i = 0; i < (int) (0.02 * sampleRate); ++i)
            run (keyLevel);
    StepResponse response { rising ? 0.0 : run (keyLevel), rising ? keyLevel : 0.0, {} };
    const auto seconds = rising ? 0.001 : 0.001 * recoveryMs;
    for (int i = 0; i < (int) (2.0 * seconds * sampleRate); ++i)
        response.values.push_back (run (rising ? keyLevel : 0.0f));
    return response;
}

// The gain on the wet signal when the threshold drops at once under a steady key that the detector
// has long settled on: only the gain's smoothing stands between the two gains.
StepResponse duckingGainStep (double sampleRate)
{
    FocusDucker focus;
    focus.prepare (stageSpec (sampleRate, 1));
    const auto run = [&focus] (int length)
    {
        juce::AudioBuffer<float> wet (1, length), key (1, length);
        for (int i = 0; i < length; ++i)
        {
            wet.setSample (0, i, 1.0f);
            key.setSample (0, i, 0.01f);
        }
        focus.process (wet, key);
        const auto* gains = wet.getReadPointer (0);
        return std::vector<double> (gains, gains + length);
    };

    focus.setParameters (0.0f, 150.0f);
    run ((int) (0.05 * sampleRate));
    focus.setParameters (100.0f, 150.0f);
    // Long enough to settle: some twenty times the smoothing.
    auto gains = run ((int) (0.1 * sampleRate));
    return { 1.0, gains.back(), std::move (gains) };
}

// The gate's gain on a wet signal of ones as it opens from closed: on a hit in the key, or on being
// switched off.
StepResponse gateOpening (double sampleRate, bool bySwitchingOff)
{
    WetGate gate;
    gate.prepare (stageSpec (sampleRate, 1));
    gate.setParameters (true, -40.0f, 10.0f, 5.0f);
    const auto run = [&gate, sampleRate] (double seconds, float keyLevel)
    {
        const auto length = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> wet (1, length), key (1, length);
        juce::FloatVectorOperations::fill (wet.getWritePointer (0), 1.0f, length);
        juce::FloatVectorOperations::fill (key.getWritePointer (0), keyLevel, length);
        gate.process (wet, key);
        const auto* gains = wet.getReadPointer (0);
        return std::vector<double> (gains, gains + length);
    };

    // Past its hold and release, it has closed.
    run (0.05, 0.0f);
    if (bySwitchingOff)
        gate.setParameters (false, -40.0f, 10.0f, 5.0f);
    return { 0.0, 1.0, run (0.02, bySwitchingOff ? 0.0f : 0.5f) };
}

// The air shelf's gain at half the rate, where a high shelf gives its full boost, sample by sample
// as the amount jumps from 0 to 100 %.
StepResponse airStep (double sampleRate)
{
    AirEQ<float> air;
    air.prepare (stageSpec (sampleRate, 2));
    air.setAmount (0.0f);
    air.setAmount (100.0f);
    juce::AudioBuffer<float> sample (2, 1);
    sample.clear();

    StepResponse response { 0.0, AirEQ<float>::maximumBoostDb, {} };
    for (int i = 0; i < (int) (0.03 * sampleRate); ++i)
    {
        air.process (sample);
        const auto& design = AirEQProbe<float>::coefficients (air);
        response.values.push_back (
            juce::Decibels::gainToDecibels (design.getMagnitudeForFrequency (sampleRate / 2.0, sampleRate)));
    }
    return response;
}

// The warmth's output for a faint steady input, which the curve passes at 0.85 times the drive, as
// the amount moves from `fromPercent` to `toPercent`, for `seconds` after the move.
StepResponse warmthResponse (double sampleRate, float fromPercent, float toPercent, double seconds)
{
    constexpr int blockSize = 64;
    AnalogWarmth<float> warmth;
    warmth.prepare (stageSpec (sampleRate, 1, blockSize));
    juce::AudioBuffer<float> block (1, blockSize);
    const auto run = [&]
    {
        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, 1.0e-3f);
        warmth.process (block);
        const auto* output = block.getReadPointer (0);
        return std::vector<double> (output, output + blockSize);
    };

    warmth.setAmount (fromPercent);
    // The oversampling filters settle on the steady input.
    for (int i = 0; i < (int) (0.02 * sampleRate) / blockSize; ++i)
        run();
    StepResponse response { run().back(), 0.0, {} };

    warmth.setAmount (toPercent);
    while (response.values.size() < (size_t) (seconds * sampleRate))
    {
        const auto output = run();
        response.values.insert (response.values.end(), output.begin(), output.end());
    }
    response.to = response.values.back();
    return response;
}

// The drive as the amount jumps from 50 to 100 %.
StepResponse warmthStep (double sampleRate)
{
    return warmthResponse (sampleRate, 50.0f, 100.0f, 0.01);
}

// Switching on from the bypass: unheard while the filters warm up, then crossfaded from the bypassed
// signal to the curve's 0.85 times it.
StepResponse warmthSwitch (double sampleRate)
{
    return warmthResponse (sampleRate, 0.0f, 0.2f, 0.03);
}

// The chain's output for a steady input heard dry, as OUT jumps from 0 to +6 dB: IN and MIX share
// the glide.
StepResponse levelStep (double sampleRate)
{
    constexpr int blockSize = 64;
    PlateChain chain;
    chain.prepare (stageSpec (sampleRate, 2, blockSize));
    PlateChainSettings settings;
    settings.wetWeight = 0.0f;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto run = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.25f, blockSize);
        chain.process (block, settings);
        const auto* output = block.getReadPointer (0);
        return std::vector<double> (output, output + blockSize);
    };

    StepResponse response { run().back(), 0.0, {} };
    settings.outputGain = 2.0f;
    while (response.values.size() < (size_t) (0.04 * sampleRate))
    {
        const auto output = run();
        response.values.insert (response.values.end(), output.begin(), output.end());
    }
    response.to = response.values.back();
    return response;
}

} // namespace

TEST (TimeConstants, EverySmootherGlideFadeAndDetectorTakesItsTimeAtEveryRate)
{
    PlateParams lateOnly, earlyOnly;
    lateOnly.earlyLvl = 0.0f;
    earlyOnly.lateLvl = 0.0f;

    struct Case
    {
        const char* stage;
        Shape shape;
        // The time it is meant to take: seconds, or samples at whatever rate.
        double seconds, samples;
        std::function<StepResponse (double)> measure;
    };
    const Case cases[] = {
        { "late level", Shape::linearRamp, 0.01, 0.0,
          [&] (double rate) { return engineStep (rate, lateOnly, &PlateParams::lateLvl, 0.4f, false); } },
        { "early level", Shape::linearRamp, 0.01, 0.0,
          [&] (double rate) { return engineStep (rate, earlyOnly, &PlateParams::earlyLvl, 0.4f, false); } },
        { "width", Shape::linearRamp, 0.01, 0.0,
          [&] (double rate) { return engineStep (rate, lateOnly, &PlateParams::width, 0.2f, true); } },
        { "plate delay glide on a new Space Size", Shape::onePole, 0.03, 0.0, tankGlide },
        { "early reflections' cross-fade on a new Space Size", Shape::linearRamp, 0.005, 0.0,
          [] (double rate) { return earlyCrossFade (rate, &fv3::earlyref_f::setRSFactor, 0.6f, 0.9f); } },
        // 24.9 ms apart, the tone's old and new reading are half a cycle apart rather than in phase.
        { "early reflections' cross-fade on a new pre-delay", Shape::linearRamp, 0.02, 0.0,
          [] (double rate) { return earlyCrossFade (rate, &fv3::earlyref_f::setPreDelay, 20.1f, 45.0f); } },
        { "damping band split glide", Shape::linearRamp, 0.02, 0.0, bandSplitGlide },
        { "plate gains on a new Decay, Diffuse or Space Size", Shape::linearRamp, 0.005, 0.0, tankGainGlide },
        { "damping input filter glide", Shape::linearRamp, 0.02, 0.0, inputFilterGlide },
        { "tail fade out before a preset", Shape::linearRamp, 0.003, 0.0,
          [] (double rate) { return tailFade (rate, false); } },
        { "tail fade in after a preset", Shape::linearRamp, 0.003, 0.0,
          [] (double rate) { return tailFade (rate, true); } },
        { "high cut glide", Shape::arrival, 0.02, 0.0,
          [] (double rate) { return cutGlide<false> (rate, 8000.0f, 2000.0f); } },
        { "low cut glide", Shape::arrival, 0.02, 0.0,
          [] (double rate) { return cutGlide<true> (rate, 100.0f, 800.0f); } },
        { "focus attack", Shape::onePole, 0.001, 0.0, [] (double rate) { return detectorStep (rate, 150.0f, true); } },
        { "focus recovery at 10 ms", Shape::onePole, 0.01, 0.0,
          [] (double rate) { return detectorStep (rate, 10.0f, false); } },
        { "focus recovery at 150 ms", Shape::onePole, 0.15, 0.0,
          [] (double rate) { return detectorStep (rate, 150.0f, false); } },
        // A one-pole of fixed coefficient run once per sample of the host: 200 samples at any rate.
        { "focus gain smoothing", Shape::onePole, 0.0, 200.0, duckingGainStep },
        { "gate opening on a hit", Shape::linearRamp, 0.001, 0.0,
          [] (double rate) { return gateOpening (rate, false); } },
        { "gate opening when switched off", Shape::linearRamp, 0.005, 0.0,
          [] (double rate) { return gateOpening (rate, true); } },
        { "air shelf gain", Shape::linearRamp, 0.02, 0.0, airStep },
        // 0.02 x rate steps, one per sample at twice the rate.
        { "warmth drive", Shape::linearRamp, 0.01, 0.0, warmthStep },
        // Read off its 10 % and 90 % points, the 3 ms warm-up does not count.
        { "warmth switching on", Shape::linearRamp, 0.005, 0.0, warmthSwitch },
        { "IN, MIX and OUT glide", Shape::linearRamp, 0.02, 0.0, levelStep },
    };

    for (const auto& c : cases)
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto stated = c.seconds + c.samples / rate;
            EXPECT_NEAR (measuredSeconds (c.measure (rate), c.shape, rate), stated, 0.2 * stated)
                << c.stage << " at " << rate << " Hz";
        }
}
