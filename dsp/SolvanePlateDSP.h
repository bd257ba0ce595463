#pragma once

#include "FirstOrderIIR.h"
#include "PlateParams.h"
#include "fv3/LinearGlide.h"
#include "fv3/earlyref_f.h"
#include "fv3/strev_f.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The plate engine: pre-delayed early reflections feeding a modulated plate tank, a damped
// two-band split of the tank's output, a width stage and the early/late level mix.
class SolvanePlateDSP
{
public:
    static constexpr int maxSubBlock = 256;

    // Levels glide over 0.01 x rate sub-blocks and the modulation over 0.02 x rate, so a freshly
    // prepared engine reaches its settings only after this long.
    static constexpr double levelGlideSubBlocksPerHz = 0.01;
    static constexpr double modulationGlideSubBlocksPerHz = 0.02;
    static constexpr double settlingSeconds = modulationGlideSubBlocksPerHz * maxSubBlock;

    void prepare (const juce::dsp::ProcessSpec& spec);

    // What these settings make of a frequency, for pictures drawn away from the audio thread: the
    // tank's reverberation time, and the gain of the damping stages around it.
    static double reverbTimeAt (const PlateParams&, double hz, double sampleRate);
    static double dampingGainAt (const PlateParams&, double hz, double sampleRate);

    // Takes `settings` into the engine if they differ from those it last took, or if it was
    // prepared since.
    void applySettings();
    // Frozen, the tail holds at its level and new input fades out of the reflections and the tank
    // over 20 ms; thawed, it fades back in and the tail decays again from where it is. After
    // prepare the first call takes effect at once.
    void setFrozen (bool frozen);
    // Fills wet from the same stretch of send; send may be longer.
    void process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& send);
    // The peak of the reflections and of the late sound, each at its full level ahead of the mix,
    // over the blocks processed since the last call; 0 after it.
    float takePeak() { return std::exchange (peak, 0.0f); }
    // Only a chain whose input is silent asks for the peak; not watched, the blocks count as loud
    // and cost nothing more.
    void watchPeak (bool watch) { watchingPeak = watch; }
    // No level, damping, size or pre-delay glide is running, and the input is open. The ER send and
    // the modulation may glide: skip moves them on.
    bool settled() const;
    // How long a sound takes at most, at the current settings, to go through the pre-delay, the
    // reflections and once round every line of the tank.
    int longestDelaySamples() const;
    // Passes over numSamples of silence, split as process splits them, without rendering: the
    // tank's modulation moves on as it would. Only while settled, once the tails have died away:
    // what is left of them, far below hearing, is silenced a little in every call, as the tails of
    // an engine that kept running would have decayed, without emptying megabytes in one block.
    void skip (int numSamples);
    void clearTails();
    // Silences the tails and every filter's memory; the settings stay.
    void reset();

    PlateParams settings;

private:
    struct DampingDesign
    {
        std::array<float, 4> lowPass, highPass;
        float highBandGain, lowBandGain;
    };
    static DampingDesign dampingDesign (const PlateParams&, double sampleRate);
    // The band split's normalised high-pass b0, b1, a1, low-pass b0, b1, a1, then the high and the
    // low band's gain.
    using BandSplitGlide = fv3::LinearGlide<8>;
    static constexpr double dampingGlideSeconds = 0.02;
    static float tankScale (const PlateParams&);
    static float tankDecay (const PlateParams&);

    // Designs the damping filters from the settings. Once settings have been applied since prepare,
    // the band split glides to the new design, as the tank's input filter does over sound, so that a
    // held tone passing through does not click.
    void updateFilters();
    // The glides that take a step once a sub-block, the ER send's and the modulation's, each by a
    // step; returns the ER send.
    float followSubBlockGlides();
    void renderSubBlock (const float* sendL, const float* sendR, float* wetL, float* wetR, int numSamples);

    PlateParams appliedSettings;
    bool settingsApplied = false;
    double sampleRate = 44100.0;

    fv3::earlyref_f early;
    fv3::strev_f tank;

    // The first-order states of the high band's left and right filter, then the low band's.
    float bandStates[4] {};
    BandSplitGlide bandSplit;

    juce::SmoothedValue<float> earlySendSmoothed;
    juce::SmoothedValue<float> earlyLvlSmoothed;
    juce::SmoothedValue<float> lateLvlSmoothed;
    juce::SmoothedValue<float> widthSmoothed;
    juce::SmoothedValue<float> modRateSmoothed;
    juce::SmoothedValue<float> modDepthSmoothed;
    // How much of the send enters the reflections and the tank: 0 while frozen.
    juce::SmoothedValue<float> inputOpen { 1.0f };
    bool frozenKnown = false;
    static constexpr double freezeFadeSeconds = 0.02;

    float peak = 0.0f;
    bool watchingPeak = true;
    // How much of the tank's and then the reflections' lines skip has silenced since the engine
    // last ran, and how much it silences for each sample it skips.
    std::size_t forgotten = 0;
    static constexpr std::size_t forgottenPerSample = 16;

    float earlyOutL[maxSubBlock] {};
    float earlyOutR[maxSubBlock] {};
    float tankOutL[maxSubBlock] {};
    float tankOutR[maxSubBlock] {};

    friend class SolvanePlateDSPProbe;
};
