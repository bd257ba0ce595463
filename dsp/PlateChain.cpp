#include "PlateChain.h"

#include "StageShape.h"

#include <cmath>
#include <cstring>

static_assert (isStage<CutEQ<float, false>> && isStage<CutEQ<float, true>>);
static_assert (isStage<AirEQ<float>> && isStage<AnalogWarmth<float>>);
static_assert (isKeyedStage<FocusDucker> && isKeyedStage<SolvanePlateDSP>);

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

// The padded send: non-finite samples become silence and finite ones are bounded, so one bad
// block upstream cannot leave the filters and the tank stuck. Clamps and a NaN test rather than
// branches, so the loop vectorises.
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
        {
            const float x = in[i] * inputPadGain;
            const float bounded = std::min (std::max (x, -maxSendMagnitude), maxSendMagnitude);
            out[i] = x == x ? bounded : 0.0f;
        }
    }
}
} // namespace

void PlateChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = (int) spec.numChannels;
    const auto blockSize = juce::jmax (1, (int) spec.maximumBlockSize);

    const juce::dsp::ProcessSpec stageSpec { spec.sampleRate, (juce::uint32) blockSize, spec.numChannels };

    settingsSnapshot = PlateParams {};
    focus.prepare (stageSpec);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    airEQ.prepare (stageSpec);
    warmth.prepare (stageSpec);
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
    tailFadeGain = 1.0f;
    focus.reset();
    airEQ.reset();
    warmth.reset();
    engine.reset();
    inHiCutFilter.reset();
    inLoCutFilter.reset();
    eqHiCutFilter.reset();
    eqLoCutFilter.reset();
}

void PlateChain::setCutoff (CutFilter filter, float hz)
{
    switch (filter)
    {
        case inHiCut: inHiCutFilter.setCutoff (hz); break;
        case inLoCut: inLoCutFilter.setCutoff (hz); break;
        case eqHiCut: eqHiCutFilter.setCutoff (hz); break;
        case eqLoCut: eqLoCutFilter.setCutoff (hz); break;
        case numCutFilters: break;
    }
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
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.applyGain (juce::Decibels::decibelsToGain (settings.inputGainDb));

    sendBuffer.setSize (numChannels, numSamples, false, false, true);
    wetBuffer.setSize (numChannels, numSamples, false, false, true);
    writePaddedSend (buffer, sendBuffer);

    inLoCutFilter.processBlockThen (inHiCutFilter, sendBuffer);

    // While the tail fades out before it is silenced, the engine keeps its settings: a new room
    // size would move every delay's read position under the ringing tail. The new settings
    // apply to the silenced engine.
    const bool holdEngineSettings = tailFade == TailFade::out;
    if (! holdEngineSettings)
    {
        writeEngineSettings (settings, engine.settings);
        stampSettingsChange();
    }

    wetBuffer.setNotClear();
    {
        const juce::ScopedNoDenormals noDenormals;
        if (! holdEngineSettings)
            engine.applySettings();
        engine.process (wetBuffer, sendBuffer);
    }

    if (! wetBuffer.hasBeenCleared())
        wetBuffer.applyGain (wetPadGain);

    eqLoCutFilter.processBlockThen (eqHiCutFilter, wetBuffer);

    focus.setParameters (settings.focusStrengthPercent, settings.focusRecoveryMs);
    focus.process (wetBuffer, buffer);

    airEQ.setAmount (settings.airPercent);
    warmth.setAmount (settings.warmthPercent);
    airEQ.process (wetBuffer);
    warmth.process (wetBuffer);
    applyTailFade (numSamples);

    const float wetWeight = settings.mixPercent * 0.01f;
    const float dryWeight = 1.0f - wetWeight;
    const float outputGain = juce::Decibels::decibelsToGain (settings.outputGainDb);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = wetBuffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] * dryWeight + wet[i] * wetWeight) * outputGain;
    }
}

double PlateChain::reverbTimeAt (const PlateChainSettings& settings, double hz, double sampleRate)
{
    PlateParams engineSettings;
    writeEngineSettings (settings, engineSettings);
    return SolvanePlateDSP::reverbTimeAt (engineSettings, hz, sampleRate);
}

double PlateChain::lateGainAt (const PlateChainSettings& settings, const std::array<float, numCutFilters>& cutoffs,
                               double hz, double sampleRate)
{
    PlateParams engineSettings;
    writeEngineSettings (settings, engineSettings);
    return CutEQ<float, false>::gainAt (cutoffs[inHiCut], hz, sampleRate)
           * CutEQ<float, true>::gainAt (cutoffs[inLoCut], hz, sampleRate)
           * SolvanePlateDSP::dampingGainAt (engineSettings, hz, sampleRate)
           * CutEQ<float, false>::gainAt (cutoffs[eqHiCut], hz, sampleRate)
           * CutEQ<float, true>::gainAt (cutoffs[eqLoCut], hz, sampleRate);
}

void PlateChain::writeEngineSettings (const PlateChainSettings& settings, PlateParams& s)
{
    s.roomSize = settings.roomSizePercent * 0.01f;
    s.width = settings.widthPercent * 0.01f;
    s.decay = settings.decaySeconds;
    s.diffusion = settings.diffusionPercent * 0.0095f;
    s.preDelay = settings.preDelayMs;
    s.modRate = settings.modRateHz;
    s.modDepth = settings.modDepthPercent * 0.01f;
    s.earlySend = settings.earlySend;
    s.earlyLvl = settings.earlyLvl;
    s.lateLvl = settings.lateLvl;
    s.dampingHiMult = settings.dampingHiMult;
    s.dampingLoMult = settings.dampingLoMult;
    s.dampingHiFreq = settings.dampingHiFreq;
    s.dampingLoFreq = settings.dampingLoFreq;
}

void PlateChain::stampSettingsChange()
{
    auto& s = engine.settings;
    if (std::memcmp (&s, &settingsSnapshot, sizeof (PlateParams)) == 0)
        return;

    // The counter runs 1 ... 99998, so a changed record never carries 0, the value of a
    // freshly reset snapshot.
    s.changeCounter = s.changeCounter + 1 == 99999 ? 1 : s.changeCounter + 1;
    settingsSnapshot = s;
}
