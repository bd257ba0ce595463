#include "SolvanePlateDSP.h"

#include "fv3/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// The wet sound's ceiling: samples up to the knee pass untouched, and beyond it they bend towards
// 1.1 without reaching it, along a curve that leaves the straight line with neither a corner nor a
// jump in its curvature. A hard clip at 1.1 broke the slope of a loud held tone at every peak that
// reached it, a tick each time, and the plate's modulation moves a held tone's level enough that a
// tone well below the ceiling on average reaches it now and then.
constexpr float ceilingKnee = 1.0f;

void bendIntoCeiling (float* samples, int numSamples)
{
    constexpr float headroom = 1.1f - ceilingKnee;
    for (int i = 0; i < numSamples; ++i)
    {
        const float magnitude = std::abs (samples[i]);
        const float over = std::max (magnitude - ceilingKnee, 0.0f) / headroom;
        const float bent = std::min (magnitude, ceilingKnee) + headroom * over / std::sqrt (1.0f + over * over);
        samples[i] = std::copysign (bent, samples[i]);
    }
}

std::complex<double> responseAt (const std::array<float, 4>& design, double hz, double sampleRate)
{
    const auto zInverse = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate);
    return ((double) design[0] + (double) design[1] * zInverse) / ((double) design[2] + (double) design[3] * zInverse);
}
} // namespace

void SolvanePlateDSP::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    early.setSampleRate ((float) sampleRate);
    tank.setSampleRate ((float) sampleRate);

    const auto levelSteps = (int) std::floor (levelGlideSubBlocksPerHz * sampleRate);
    const auto modulationSteps = (int) std::floor (modulationGlideSubBlocksPerHz * sampleRate);
    for (auto* smoother : { &earlySendSmoothed, &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed })
        smoother->reset (levelSteps);
    modRateSmoothed.reset (modulationSteps);
    modDepthSmoothed.reset (modulationSteps);
    bandSplit.setLength ((int) (dampingGlideSeconds * sampleRate));
    inputOpen.reset (sampleRate, freezeFadeSeconds);
    frozenKnown = false;

    // The tank and the reflections take their settings anew at the new rate.
    settingsApplied = false;
    reset();
    updateFilters();
}

void SolvanePlateDSP::applySettings()
{
    if (settingsApplied && settings == appliedSettings)
        return;

    const auto& s = settings;

    tank.setdccutfreq (juce::jlimit (5.0f, 200.0f, s.dcCut));
    tank.setspindiff (juce::jlimit (0.0f, 0.5f, s.spinDiff));
    tank.setspinlimit (s.spinLim < s.modRate ? s.modRate : std::min (s.spinLim, 10.0f));
    tank.setwander (juce::jlimit (0.0f, 1.0f, s.wander));

    earlySendSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.earlySend));
    earlyLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.earlyLvl));
    lateLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.lateLvl));
    modRateSmoothed.setTargetValue (juce::jlimit (0.05f, 5.0f, s.modRate));
    modDepthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.modDepth));
    widthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.width));

    const float size = tankScale (s);
    const float earlyFactor = ((size - 0.05f) * 0.88f) / 0.94f + 0.12f;
    if (earlyFactor > 0.0f)
        early.setRSFactor (earlyFactor);
    if (size > 0.0f)
        tank.setRSFactor (size);

    early.setPreDelay (s.preDelay);

    // The parameter reads as "more diffuse" while the all-pass feedback goes down.
    const float allPassFeedback = (1.0f - s.diffusion) * 0.85f;
    tank.setidiffusion1 (allPassFeedback);
    tank.setidiffusion2 (allPassFeedback);
    tank.setdiffusion1 (allPassFeedback);
    tank.setdiffusion2 (allPassFeedback);

    // After the diffusions: the tank derives its decay diffusion from the reverberation time.
    tank.setrt60 (tankDecay (s));

    if (! settingsApplied || s.dampingHiFreq != appliedSettings.dampingHiFreq
        || s.dampingLoFreq != appliedSettings.dampingLoFreq || s.dampingHiMult != appliedSettings.dampingHiMult
        || s.dampingLoMult != appliedSettings.dampingLoMult)
        updateFilters();

    appliedSettings = settings;
    settingsApplied = true;
}

void SolvanePlateDSP::setFrozen (bool frozen)
{
    tank.setfreeze (frozen);
    const float open = frozen ? 0.0f : 1.0f;
    if (std::exchange (frozenKnown, true))
        inputOpen.setTargetValue (open);
    else
        inputOpen.setCurrentAndTargetValue (open);
}

float SolvanePlateDSP::tankScale (const PlateParams& s)
{
    return s.roomSize * 0.94f + 0.05f;
}

float SolvanePlateDSP::tankDecay (const PlateParams& s)
{
    return juce::jlimit (0.1f, 12.0f, s.decay);
}

SolvanePlateDSP::DampingDesign SolvanePlateDSP::dampingDesign (const PlateParams& s, double rate)
{
    const float highCorner = s.dampingHiFreq < 2000.0f ? 2000.0f : std::min (s.dampingHiFreq, (float) (0.45 * rate));
    const float lowCorner = juce::jlimit (20.0f, 2000.0f, s.dampingLoFreq);
    return { ArrayCoefficients::makeFirstOrderLowPass (rate, highCorner),
             ArrayCoefficients::makeFirstOrderHighPass (rate, lowCorner),
             juce::Decibels::decibelsToGain (-3.0f * s.dampingHiMult),
             juce::Decibels::decibelsToGain (-1.5f * s.dampingLoMult) };
}

void SolvanePlateDSP::updateFilters()
{
    const auto design = dampingDesign (settings, sampleRate);
    const auto normalised = [] (const std::array<float, 4>& coefficients)
    {
        FirstOrderIIR filter;
        filter.setCoefficients (coefficients);
        return filter.getCoefficients();
    };
    const auto [highB0, highB1, highA1] = normalised (design.highPass);
    const auto [lowB0, lowB1, lowA1] = normalised (design.lowPass);
    const BandSplitGlide::Values split {
        highB0, highB1, highA1, lowB0, lowB1, lowA1, design.highBandGain, design.lowBandGain
    };
    // The first design after prepare is where the split starts. The filters keep what they hold
    // while their design moves: emptied, they would cut the ringing tail off for a sample.
    if (settingsApplied)
        bandSplit.glideTo (split);
    else
        bandSplit.jumpTo (split);

    // The tank filters its inputs along with its own first steps: y = b1 x + s, s' = a2 y + b2 x
    // computes exactly what JUCE's first-order form does with b1 = b0, b2 = b1 and a2 = -a1.
    tank.setInputFilter (lowB0, lowB1, -lowA1);
}

double SolvanePlateDSP::reverbTimeAt (const PlateParams& s, double hz, double rate)
{
    const auto size = tankScale (s);
    return size > 0.0f ? fv3::strev_f::reverbTime (hz, (float) rate, size, tankDecay (s)) : 0.0;
}

double SolvanePlateDSP::dampingGainAt (const PlateParams& s, double hz, double rate)
{
    // The tank's input high damping, then the split of its output into a high band and a low band.
    const auto design = dampingDesign (s, rate);
    const auto lowPass = responseAt (design.lowPass, hz, rate);
    const auto split =
        responseAt (design.highPass, hz, rate) * (double) design.highBandGain + lowPass * (double) design.lowBandGain;
    return std::abs (lowPass * split);
}

void SolvanePlateDSP::clearTails()
{
    early.mute();
    tank.mute();
}

void SolvanePlateDSP::reset()
{
    clearTails();
    std::fill (std::begin (bandStates), std::end (bandStates), 0.0f);
}

float SolvanePlateDSP::followSubBlockGlides()
{
    const float earlySend = earlySendSmoothed.getNextValue();
    const float rate = modRateSmoothed.getNextValue();
    tank.setspin (rate);

    // Slow modulation gets more noise-driven wander, fast modulation less, so depth sounds even.
    float noiseScale = 25.0f + (rate - 0.05f) * -23.0f / 4.95f;
    noiseScale = noiseScale < 2.0f ? 2.0f : std::min (noiseScale, 25.0f);
    const float depth = modDepthSmoothed.getNextValue();
    const float noise = noiseScale * depth * 0.001f;
    tank.setmodulationnoise1 (noise);
    tank.setmodulationnoise2 (noise * 1.618f);
    return earlySend;
}

bool SolvanePlateDSP::settled() const
{
    for (const auto* smoother : { &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed, &inputOpen })
        if (smoother->isSmoothing())
            return false;
    return inputOpen.getTargetValue() == 1.0f && ! tank.frozen() && tank.settled() && ! early.gliding()
           && ! bandSplit.active();
}

int SolvanePlateDSP::longestDelaySamples() const
{
    long tankRound = tank.excursion (0) + tank.excursion (1);
    for (int line = 0; line < fv3::strev_f::kLines; ++line)
        tankRound += tank.length ((fv3::strev_f::Line) line);
    long longestTap = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int tap = 0; tap < fv3::earlyref_f::kTaps; ++tap)
            longestTap = std::max (longestTap, early.tapDelay (channel, tap));
    return (int) (early.preDelaySamples() + longestTap + early.crossDelaySamples() + tankRound);
}

void SolvanePlateDSP::skip (int numSamples)
{
    jassert (settled());
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        followSubBlockGlides();
        tank.skip (std::min (maxSubBlock, numSamples - offset));
    }

    if (forgotten == 0)
        std::fill (std::begin (bandStates), std::end (bandStates), 0.0f);
    const auto count = forgottenPerSample * (size_t) numSamples;
    const auto tankLength = tank.forget (forgotten, count);
    const auto earlyFrom = std::max (forgotten, tankLength);
    if (forgotten + count > earlyFrom)
        early.forget (earlyFrom - tankLength, forgotten + count - earlyFrom);
    forgotten = std::min (forgotten + count, std::numeric_limits<size_t>::max() / 2);
}

void SolvanePlateDSP::process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& send)
{
    forgotten = 0;
    const auto numSamples = wet.getNumSamples();
    const auto* sendL = send.getReadPointer (0);
    const auto* sendR = send.getReadPointer (1);
    auto* wetL = wet.getWritePointer (0);
    auto* wetR = wet.getWritePointer (1);

    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
        renderSubBlock (sendL + offset, sendR + offset, wetL + offset, wetR + offset,
                        std::min (maxSubBlock, numSamples - offset));
}

void SolvanePlateDSP::renderSubBlock (const float* sendL, const float* sendR, float* wetL, float* wetR, int m)
{
    float enteringL[maxSubBlock];
    float enteringR[maxSubBlock];
    if (inputOpen.isSmoothing() || inputOpen.getTargetValue() < 1.0f)
    {
        for (int i = 0; i < m; ++i)
        {
            const float open = inputOpen.getNextValue();
            enteringL[i] = open * sendL[i];
            enteringR[i] = open * sendR[i];
        }
        sendL = enteringL;
        sendR = enteringR;
    }

    early.processreplace (sendL, sendR, earlyOutL, earlyOutR, m);

    float tankInL[maxSubBlock];
    float tankInR[maxSubBlock];
    const float earlySend = followSubBlockGlides();
    for (int i = 0; i < m; ++i)
    {
        tankInL[i] = sendL[i] + earlySend * earlyOutL[i];
        tankInR[i] = sendR[i] + earlySend * earlyOutR[i];
    }

    tank.processreplace (tankInL, tankInR, tankOutL, tankOutR, m);

    // The high and the low band of both sides split in one pass, the four filters side by side:
    // high left, high right, low left, low right. Each side's late sound goes back into its tank
    // output buffer. While the split glides, its coefficients and gains take a step every sample.
    {
        using Lanes = fv3::FloatLanes;
        const auto highThenLow = [] (float high, float low) { return Lanes { high, high, low, low }; };
        const auto splitLanes =
            [&highThenLow] (const BandSplitGlide::Values& v, Lanes& b0, Lanes& b1, Lanes& a1, Lanes& gains)
        {
            b0 = highThenLow (v[0], v[3]);
            b1 = highThenLow (v[1], v[4]);
            a1 = highThenLow (v[2], v[5]);
            gains = highThenLow (v[6], v[7]);
        };
        Lanes b0, b1, a1, gains;
        splitLanes (bandSplit.current(), b0, b1, a1, gains);
        Lanes state { bandStates[0], bandStates[1], bandStates[2], bandStates[3] };
        const auto splitSample = [&] (int i)
        {
            const Lanes in { tankOutL[i], tankOutR[i], tankOutL[i], tankOutR[i] };
            const Lanes band = FirstOrderIIR::processSample (in, state, b0, b1, a1) * gains;
            tankOutL[i] = band[0] + band[2];
            tankOutR[i] = band[1] + band[3];
        };
        const int gliding = bandSplit.remaining (m);
        for (int i = 0; i < gliding; ++i)
        {
            splitLanes (bandSplit.advance(), b0, b1, a1, gains);
            splitSample (i);
        }
        for (int i = gliding; i < m; ++i)
            splitSample (i);
        for (int lane = 0; lane < 4; ++lane)
            bandStates[lane] = state[lane];
    }

    if (watchingPeak)
    {
        for (const auto* band : { earlyOutL, earlyOutR, tankOutL, tankOutR })
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (band, m);
            peak = std::max ({ peak, -range.getStart(), range.getEnd() });
        }
    }
    else
    {
        peak = std::numeric_limits<float>::infinity();
    }

    const auto mix = [&] (int i, float earlyLevel, float lateLevel, float width)
    {
        const float yL = tankOutL[i];
        const float yR = tankOutR[i];
        const float mid = (yL + yR) * 0.5f;
        wetL[i] = lateLevel * (mid + width * (yL - mid)) + earlyLevel * earlyOutL[i];
        wetR[i] = lateLevel * (mid + width * (yR - mid)) + earlyLevel * earlyOutR[i];
    };
    if (earlyLvlSmoothed.isSmoothing() || lateLvlSmoothed.isSmoothing() || widthSmoothed.isSmoothing())
    {
        for (int i = 0; i < m; ++i)
        {
            const float earlyLevel = earlyLvlSmoothed.getNextValue();
            const float lateLevel = lateLvlSmoothed.getNextValue();
            const float width = widthSmoothed.getNextValue();
            mix (i, earlyLevel, lateLevel, width);
        }
    }
    else
    {
        const float earlyLevel = earlyLvlSmoothed.getTargetValue();
        const float lateLevel = lateLvlSmoothed.getTargetValue();
        const float width = widthSmoothed.getTargetValue();
        for (int i = 0; i < m; ++i)
            mix (i, earlyLevel, lateLevel, width);
    }

    // Most blocks stay well under the ceiling and need no bending.
    for (auto* wet : { wetL, wetR })
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (wet, m);
        if (std::max (-range.getStart(), range.getEnd()) > ceilingKnee)
            bendIntoCeiling (wet, m);
    }
}
