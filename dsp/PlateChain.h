#pragma once

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "PlateParams.h"
#include "SolvanePlateDSP.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// What the chain takes for one block, in the parameters' own plain units.
struct PlateChainSettings
{
    float inputGainDb = 0.0f;
    float roomSizePercent = 50.0f, widthPercent = 100.0f, decaySeconds = 1.5f, diffusionPercent = 60.0f;
    float preDelayMs = 0.0f, modRateHz = 0.2f, modDepthPercent = 40.0f;
    float earlySend = 0.7f, earlyLvl = 0.7f, lateLvl = 0.9f;
    float dampingHiMult = 0.5f, dampingLoMult = 0.3f, dampingHiFreq = 6000.0f, dampingLoFreq = 200.0f;
    float focusStrengthPercent = 0.0f, focusRecoveryMs = 150.0f;
    float airPercent = 0.0f, warmthPercent = 0.0f;
    float mixPercent = 100.0f, outputGainDb = 0.0f;
};

// The whole signal chain of one block, in this order: input gain on the buffer, which from then on
// holds the dry signal; the send, padded by -12 dB and band-limited by the input cuts, into the
// plate engine; the wet signal padded by -9 dB through the output cuts, the focus keyed by the dry
// signal, the air shelf and the warmth; a linear dry/wet mix and the output gain back into the
// buffer. The cut filters' cutoffs are set apart from the block's settings, since they glide.
class PlateChain
{
public:
    enum CutFilter
    {
        inHiCut,
        inLoCut,
        eqHiCut,
        eqLoCut,
        numCutFilters
    };

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Blocks may not be longer than the maximum block size it was prepared for.
    void process (juce::AudioBuffer<float>& buffer, const PlateChainSettings& settings);

    void setCutoff (CutFilter filter, float hz);
    const juce::SmoothedValue<float>& cutoff (CutFilter filter) const;

    // Fades the wet signal out over a few milliseconds from the next block on, silences the
    // engine's tails at the end of that block and fades the wet signal back in after it.
    void clearTailsAfterFade();

    // The sound these settings and cutoffs give a frequency, for pictures drawn away from the audio
    // thread: the plate's reverberation time, and the gain of the late sound's filters (input
    // cuts, damping, output cuts) without the chain's fixed pads.
    static double reverbTimeAt (const PlateChainSettings&, double hz, double sampleRate);
    static double lateGainAt (const PlateChainSettings&, const std::array<float, numCutFilters>& cutoffs, double hz,
                              double sampleRate);

    // The engine's settings record, which the presets complete with their own engine settings.
    SolvanePlateDSP& plateEngine() { return engine; }

private:
    static void writeEngineSettings (const PlateChainSettings& settings, PlateParams& engineSettings);
    void stampSettingsChange();
    void applyTailFade (int numSamples);

    PlateParams settingsSnapshot;
    FocusDucker focus;
    AirEQ<float> airEQ;
    AnalogWarmth<float> warmth;
    SolvanePlateDSP engine;
    CutEQ<float, false> inHiCutFilter;
    CutEQ<float, true> inLoCutFilter;
    CutEQ<float, false> eqHiCutFilter;
    CutEQ<float, true> eqLoCutFilter;
    juce::AudioBuffer<float> sendBuffer;
    juce::AudioBuffer<float> wetBuffer;

    enum class TailFade
    {
        none,
        out,
        in
    };
    TailFade tailFade = TailFade::none;
    float tailFadeGain = 1.0f;
    float tailFadeStep = 1.0f;

    friend class PlateChainProbe;
};
