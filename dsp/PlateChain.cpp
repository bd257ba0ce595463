#include "PlateChain.h"

#include "StageShape.h"

#include <cmath>
#include <limits>
#include <utility>

static_assert (isStage<CutEQ<float, false>> && isStage<CutEQ<float, true>>);
static_assert (isStage<AirEQ<float>> && isStage<AnalogWarmth<float>>);
static_assert (isKeyedStage<FocusDucker> && isKeyedStage<SolvanePlateDSP> && isKeyedStage<WetGate>);

namespace
{
constexpr float inputPadGain = 0.251188643f; // -12 dB into the engine
constexpr float wetPadGain = 0.354813389f;   // -9 dB out of it

// Far above any real send level (+24 dB input gain into the -12 dB pad stays below 4), yet low
// enough that a runaway upstream plug-in cannot load the tank with a tail that rings for minutes.
constexpr float maxSendMagnitude = 64.0f;

// Long enough to take the click out of silencing a ringing tail, short enough not to be heard
// as a fade.
constexpr double tailFadeSeconds = 0.003;

// Long enough that a jump of IN, MIX or OUT makes no click over a held tone, short enough to follow
// automation closely.
constexpr double levelGlideSeconds = 0.02;

// The synced pre-delay's longest time; a longer note at a slower tempo stops there.
constexpr float longestSyncedPreDelayMs = 2000.0f;
static_assert (longestSyncedPreDelayMs <= fv3::earlyref_f::kMaxPreDelayMs);

// Within 2 % of the tempo the pre-delay is timed by, the reverb's onset stays within 2 % of the
// note's length: close enough not to cross-fade the reflections in every block of a ramp or of a
// host's jitter. A tempo that holds still for a second is taken exactly.
constexpr double retimingTempoRatio = 0.02;
constexpr double tempoHoldSeconds = 1.0;

// No audio comes near +48 dBFS: a sample beyond it, or a non-finite one, is what a broken plug-in
// upstream or a bad edit leaves, and it is taken as silence on every path. Let into the plate, it
// would ring for seconds over everything that follows; into the focus detector, it would duck the
// reverb for as long; and scaled by the mix weights or the output gain, it could overflow to
// infinity. Written as a comparison so that it vectorises.
void silenceSamplesThatAreNoAudio (juce::AudioBuffer<float>& buffer)
{
    if (buffer.hasBeenCleared())
        return;

    constexpr float loudestAudio = 256.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::abs (samples[i]) <= loudestAudio ? samples[i] : 0.0f;
    }
}

// Every sample nearer to zero than `level`.
bool isQuiet (const juce::AudioBuffer<float>& buffer, float level)
{
    if (buffer.hasBeenCleared())
        return true;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto range =
            juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), buffer.getNumSamples());
        if (std::max (-range.getStart(), range.getEnd()) >= level)
            return false;
    }
    return true;
}

bool isSilent (const juce::AudioBuffer<float>& dry)
{
    return isQuiet (dry, PlateChain::silentInput);
}

// The padded send, bounded so that the input gain cannot drive the tank into minutes of ringing.
// Clamps rather than branches, so the loop vectorises.
void writePaddedSend (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& send)
{
    if (input.hasBeenCleared())
    {
        send.clear();
        return;
    }
    for (int channel = 0; channel < send.getNumChannels(); ++channel)
    {
        const auto* in = input.getReadPointer (channel);
        auto* out = send.getWritePointer (channel);
        for (int i = 0; i < send.getNumSamples(); ++i)
            out[i] = std::min (std::max (in[i] * inputPadGain, -maxSendMagnitude), maxSendMagnitude);
    }
}
} // namespace

void PlateChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = (int) spec.numChannels;
    const auto blockSize = juce::jmax (1, (int) spec.maximumBlockSize);

    const juce::dsp::ProcessSpec stageSpec { spec.sampleRate, (juce::uint32) blockSize, spec.numChannels };

    maximumBlockSize = blockSize;
    focus.prepare (stageSpec);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    airEQ.prepare (stageSpec);
    warmth.prepare (stageSpec);
    gate.prepare (stageSpec);
    engine.prepare (stageSpec);
    inHiCutFilter.prepare (stageSpec);
    inLoCutFilter.prepare (stageSpec);
    eqHiCutFilter.prepare (stageSpec);
    eqLoCutFilter.prepare (stageSpec);
    sendBuffer.setSize (channels, blockSize);
    wetBuffer.setSize (channels, blockSize);

    tailFade = TailFade::none;
    tailFadeGain = 1.0f;
    tailFadeStep = (float) (1.0 / juce::jmax (1.0, tailFadeSeconds * spec.sampleRate));
    presetLoadsSeen = presetLoadsUnknown;
    quietSamples = 0;
    idle = false;
    levelsKnown = false;
    for (auto* level : { &inputLevel, &wetLevel, &outputLevel })
        level->reset (spec.sampleRate, levelGlideSeconds);
    levelRampA.assign ((size_t) blockSize, 0.0f);
    levelRampB.assign ((size_t) blockSize, 0.0f);
    syncedTempoBpm = lastTempoBpm = noTempo;
    samplesAtLastTempo = 0;
    samplesToHoldTempo = (int) std::ceil (tempoHoldSeconds * spec.sampleRate);
}

float PlateChain::noteLengthMs (float quarterNotes, double bpm)
{
    const auto ms = (double) quarterNotes * 60000.0 / bpm;
    // Written so that a tempo of zero or a NaN gives the longest time rather than infinity.
    return ms < (double) longestSyncedPreDelayMs ? (float) std::max (ms, 0.0) : longestSyncedPreDelayMs;
}

float PlateChain::preDelayMs (const PlateChainSettings& settings, int numSamples)
{
    const auto tempo = settings.tempoBpm;
    samplesAtLastTempo = tempo == lastTempoBpm ? std::min (samplesAtLastTempo + numSamples, samplesToHoldTempo) : 0;
    lastTempoBpm = tempo;

    if (! settings.preDelaySync)
    {
        syncedTempoBpm = noTempo;
        return settings.plate.preDelay;
    }

    const auto heardAsAnotherTempo = std::abs (tempo - syncedTempoBpm) > retimingTempoRatio * syncedTempoBpm;
    if (syncedTempoBpm == noTempo || settings.preDelayBeats != syncedBeats || heardAsAnotherTempo
        || samplesAtLastTempo >= samplesToHoldTempo)
    {
        syncedTempoBpm = tempo;
        syncedBeats = settings.preDelayBeats;
    }
    return noteLengthMs (syncedBeats, syncedTempoBpm);
}

void PlateChain::clearTailsAfterFade()
{
    tailFade = TailFade::out;
}

void PlateChain::applyTailFade (int numSamples)
{
    if (tailFade == TailFade::none)
        return;

    const auto step = tailFade == TailFade::out ? -tailFadeStep : tailFadeStep;
    float gain = tailFadeGain;
    for (int i = 0; i < numSamples; ++i)
    {
        gain = juce::jlimit (0.0f, 1.0f, gain + step);
        for (int channel = 0; channel < wetBuffer.getNumChannels(); ++channel)
            wetBuffer.getWritePointer (channel)[i] *= gain;
    }
    tailFadeGain = gain;

    // Blocks shorter than the fade carry it on into the next ones.
    if (tailFade == TailFade::out && gain <= 0.0f)
    {
        engine.clearTails();
        tailFade = TailFade::in;
    }
    else if (tailFade == TailFade::in && gain >= 1.0f)
    {
        tailFade = TailFade::none;
    }
}

void PlateChain::reset()
{
    tailFade = TailFade::none;
    quietSamples = 0;
    idle = false;
    tailFadeGain = 1.0f;
    focus.reset();
    airEQ.reset();
    warmth.reset();
    gate.reset();
    engine.reset();
    inHiCutFilter.reset();
    inLoCutFilter.reset();
    eqHiCutFilter.reset();
    eqLoCutFilter.reset();
}

const juce::SmoothedValue<float>& PlateChain::cutoff (CutFilter filter) const
{
    switch (filter)
    {
        case inHiCut: return inHiCutFilter.cutoff();
        case inLoCut: return inLoCutFilter.cutoff();
        case eqHiCut: return eqHiCutFilter.cutoff();
        case eqLoCut:
        case numCutFilters: break;
    }
    return eqLoCutFilter.cutoff();
}

void PlateChain::process (juce::AudioBuffer<float>& buffer, const PlateChainSettings& settings)
{
    // Unprepared, there is nothing to slice the block into.
    if (maximumBlockSize == 0)
        return;

    silenceSamplesThatAreNoAudio (buffer);

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= maximumBlockSize)
    {
        processSlice (buffer, settings);
        return;
    }

    // Hosts may exceed the block size they announced; the work buffers and the oversampler are
    // sized for it, so such a block is processed in slices of that size.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (maximumBlockSize, numSamples - start));
        processSlice (slice, settings);
    }
}

void PlateChain::followPresetLoads (std::int32_t presetLoads)
{
    // During playback the tails fade out before they are silenced, so a preset change does not
    // click; after prepare they are silent already.
    if (presetLoadsSeen != presetLoadsUnknown && presetLoads != presetLoadsSeen)
        clearTailsAfterFade();
    presetLoadsSeen = presetLoads;
}

void PlateChain::processSlice (juce::AudioBuffer<float>& buffer, const PlateChainSettings& settings)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    followPresetLoads (settings.plate.changeCounter);
    inHiCutFilter.setCutoff (settings.cutoffs[inHiCut]);
    inLoCutFilter.setCutoff (settings.cutoffs[inLoCut]);
    eqHiCutFilter.setCutoff (settings.cutoffs[eqHiCut]);
    eqLoCutFilter.setCutoff (settings.cutoffs[eqLoCut]);

    // IN, MIX and OUT glide to each block's values over a few milliseconds, so that their
    // automation draws a line rather than a staircase at the block rate, and a jump does not click.
    // After prepare the first block takes its own at once.
    const auto levelsWereKnown = std::exchange (levelsKnown, true);
    for (auto [level, target] :
         { std::pair { &inputLevel, settings.inputGain }, std::pair { &wetLevel, settings.wetWeight },
           std::pair { &outputLevel, settings.outputGain } })
    {
        if (! levelsWereKnown)
            level->setCurrentAndTargetValue (target);
        else
            level->setTargetValue (target);
    }

    applyInputGain (buffer);

    sendBuffer.setSize (numChannels, numSamples, false, false, true);
    wetBuffer.setSize (numChannels, numSamples, false, false, true);

    const auto preDelay = preDelayMs (settings, numSamples);

    // While the tail fades out before it is silenced, the engine keeps its settings: a new room
    // size would move every delay's read position under the ringing tail. The new settings
    // apply to the silenced engine.
    if (tailFade != TailFade::out)
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.setFrozen (settings.freeze);
        engine.settings = settings.plate;
        engine.settings.preDelay = preDelay;
        engine.applySettings();
    }
    focus.setParameters (settings.focusStrengthPercent, settings.focusRecoveryMs);
    airEQ.setAmount (settings.airPercent);
    warmth.setAmount (settings.warmthPercent);
    // A frozen tail is held on purpose, with or without input to key the gate.
    gate.setParameters (settings.gateOn && ! settings.freeze, settings.gateThresholdDb, settings.gateHoldMs,
                        settings.gateReleaseMs);

    const auto inputSilent = isSilent (buffer);
    if (inputSilent && mayIdleNow())
    {
        idleOver (buffer);
        return;
    }

    idle = false;
    writePaddedSend (buffer, sendBuffer);
    inLoCutFilter.processBlockThen (inHiCutFilter, sendBuffer);

    wetBuffer.setNotClear();
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.watchPeak (inputSilent);
        engine.process (wetBuffer, sendBuffer);
    }

    if (! wetBuffer.hasBeenCleared())
        wetBuffer.applyGain (wetPadGain);

    eqLoCutFilter.processBlockThen (eqHiCutFilter, wetBuffer);
    focus.process (wetBuffer, buffer);
    airEQ.process (wetBuffer);
    warmth.process (wetBuffer);
    gate.process (wetBuffer, buffer);
    applyTailFade (numSamples);

    // The engine's own peak counts too: a tail that the levels, the gate or the cuts hold down now
    // may be let through later.
    const auto enginePeak = engine.takePeak();
    if (inputSilent && enginePeak < quietestWet && isQuiet (wetBuffer, quietestWet))
        quietSamples = std::min (quietSamples + numSamples, std::numeric_limits<int>::max() - maximumBlockSize);
    else
        quietSamples = 0;

    mixIntoOutput (buffer);
}

bool PlateChain::mayIdleNow() const
{
    return mayIdle && quietSamples >= engine.longestDelaySamples() && wetPathSettled();
}

bool PlateChain::wetPathSettled() const
{
    const auto cutsSettled = ! (inHiCutFilter.cutoff().isSmoothing() || inLoCutFilter.cutoff().isSmoothing()
                                || eqHiCutFilter.cutoff().isSmoothing() || eqLoCutFilter.cutoff().isSmoothing());
    return cutsSettled && tailFade == TailFade::none && engine.settled() && focus.releasedBelow (silentInput)
           && ! airEQ.gliding() && ! warmth.moving() && gate.atRest();
}

void PlateChain::idleOver (juce::AudioBuffer<float>& buffer)
{
    // The filters' memory of the tail fades within milliseconds in a chain that runs on.
    if (! std::exchange (idle, true))
    {
        inHiCutFilter.reset();
        inLoCutFilter.reset();
        eqHiCutFilter.reset();
        eqLoCutFilter.reset();
        airEQ.reset();
        warmth.reset();
    }
    engine.skip (buffer.getNumSamples());
    wetBuffer.clear();
    mixIntoOutput (buffer);
}

void PlateChain::applyInputGain (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    if (! inputLevel.isSmoothing())
    {
        if (! buffer.hasBeenCleared())
            buffer.applyGain (inputLevel.getTargetValue());
        return;
    }

    auto* gains = levelRampA.data();
    for (int i = 0; i < numSamples; ++i)
        gains[i] = inputLevel.getNextValue();
    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), gains, numSamples);
}

void PlateChain::mixIntoOutput (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    if (! wetLevel.isSmoothing() && ! outputLevel.isSmoothing())
    {
        const float wetWeight = wetLevel.getTargetValue();
        const float dryWeight = 1.0f - wetWeight;
        const float outputGain = outputLevel.getTargetValue();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* out = buffer.getWritePointer (channel);
            const auto* wet = wetBuffer.getReadPointer (channel);
            for (int i = 0; i < numSamples; ++i)
                out[i] = (out[i] * dryWeight + wet[i] * wetWeight) * outputGain;
        }
        return;
    }

    auto* wetWeights = levelRampA.data();
    auto* outputGains = levelRampB.data();
    for (int i = 0; i < numSamples; ++i)
    {
        wetWeights[i] = wetLevel.getNextValue();
        outputGains[i] = outputLevel.getNextValue();
    }
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = wetBuffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] * (1.0f - wetWeights[i]) + wet[i] * wetWeights[i]) * outputGains[i];
    }
}

double PlateChain::reverbTimeAt (const PlateChainSettings& settings, double hz, double sampleRate)
{
    return SolvanePlateDSP::reverbTimeAt (settings.plate, hz, sampleRate);
}

double PlateChain::lateGainAt (const PlateChainSettings& settings, double hz, double sampleRate)
{
    const auto& cutoffs = settings.cutoffs;
    return CutEQ<float, false>::gainAt (cutoffs[inHiCut], hz, sampleRate)
           * CutEQ<float, true>::gainAt (cutoffs[inLoCut], hz, sampleRate)
           * SolvanePlateDSP::dampingGainAt (settings.plate, hz, sampleRate)
           * CutEQ<float, false>::gainAt (cutoffs[eqHiCut], hz, sampleRate)
           * CutEQ<float, true>::gainAt (cutoffs[eqLoCut], hz, sampleRate);
}
