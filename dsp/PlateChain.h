#pragma once

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "PlateParams.h"
#include "SolvanePlateDSP.h"
#include "WetGate.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

struct PlateChainSettings;

// The whole signal chain of one block, in this order: input gain on the buffer, which from then on
// holds the dry signal; the send, padded by -12 dB and band-limited by the input cuts, into the
// plate engine; the wet signal padded by -9 dB through the output cuts, the focus keyed by the dry
// signal, the air shelf, the warmth and the gate, also keyed by the dry signal; a linear dry/wet mix
// and the output gain back into the buffer. Non-finite or absurdly loud input counts as silence on
// every path.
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

    // Input this quiet, -150 dBFS, counts as silence, and a wet signal that stays below
    // `quietestWet`, -140 dBFS, for as long as the longest way through the plate, as a tail that has
    // died away. From then on, while the input stays silent and no stage has anything left to glide
    // or fade, the chain idles: the wet path is exact silence and the plate only moves its
    // modulation on, so that the next sound finds it where it would have been. The first block with
    // input in it runs in full.
    static constexpr float silentInput = 3.16227766e-8f;
    static constexpr float quietestWet = 1.0e-7f;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Any length: blocks longer than the size it was prepared for are processed in slices of it.
    void process (juce::AudioBuffer<float>& buffer, const PlateChainSettings& settings);

    // Where the cut filter's glide is.
    const juce::SmoothedValue<float>& cutoff (CutFilter filter) const;

    // The sound these settings give a frequency, for pictures drawn away from the audio thread:
    // the plate's reverberation time, and the gain of the late sound's filters (input cuts,
    // damping, output cuts) with the cutoffs settled and without the chain's fixed pads.
    static double reverbTimeAt (const PlateChainSettings&, double hz, double sampleRate);
    // A note of this many quarter notes at this tempo, as a pre-delay that follows the tempo
    // takes it: up to 2 s.
    static float noteLengthMs (float quarterNotes, double bpm);
    static double lateGainAt (const PlateChainSettings&, double hz, double sampleRate);

private:
    void processSlice (juce::AudioBuffer<float>& buffer, const PlateChainSettings& settings);
    // A silent block now would find the plate idle: the tail has been quiet for the longest way
    // through it, and nothing is left to glide or fade.
    bool mayIdleNow() const;
    bool wetPathSettled() const;
    // The dry path and the levels as ever; the wet path silent.
    void idleOver (juce::AudioBuffer<float>& buffer);
    void followPresetLoads (std::int32_t presetLoads);
    // Fades the wet signal out over a few milliseconds from this block on, silences the engine's
    // tails at the end of the fade and fades the wet signal back in after it.
    void clearTailsAfterFade();
    void applyTailFade (int numSamples);
    void applyInputGain (juce::AudioBuffer<float>& buffer);
    void mixIntoOutput (juce::AudioBuffer<float>& buffer);
    // PreDelay's time, or with the sync on, the note's length at the tempo in use; numSamples is
    // how much audio these settings stand for.
    float preDelayMs (const PlateChainSettings& settings, int numSamples);

    int maximumBlockSize = 0;
    FocusDucker focus;
    AirEQ<float> airEQ;
    AnalogWarmth<float> warmth;
    WetGate gate;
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

    // The engine settings' count of preset loads as the last block found it; unknown after
    // prepare, whose silenced tails need no fade.
    static constexpr std::int64_t presetLoadsUnknown = -1;
    std::int64_t presetLoadsSeen = presetLoadsUnknown;

    // How many samples, up to now, the input has been silent and the wet signal quiet.
    int quietSamples = 0;
    bool idle = false;
    // Off only in tests that compare with a chain that never idles.
    bool mayIdle = true;

    // IN, MIX (the wet weight) and OUT, gliding; after prepare the first block takes its own.
    bool levelsKnown = false;
    juce::SmoothedValue<float> inputLevel { 1.0f }, wetLevel { 1.0f }, outputLevel { 1.0f };
    std::vector<float> levelRampA, levelRampB;

    // The tempo the synced pre-delay is timed by. Every new time cross-fades the early reflections
    // over 20 ms, so it takes the host's tempo only once that has moved far enough to be heard as
    // another time, or has held still for a while: a slowly ramping tempo re-times the pre-delay in
    // a few steps instead of cross-fading without end, and still ends on the exact time of the
    // tempo it comes to. A new note, or the sync switched on, takes the host's tempo at once.
    static constexpr double noTempo = 0.0;
    double syncedTempoBpm = noTempo;
    float syncedBeats = 0.0f;
    double lastTempoBpm = noTempo;
    int samplesAtLastTempo = 0, samplesToHoldTempo = 0;

    friend class PlateChainProbe;
};

// What the chain takes for one block, each value in the unit of the stage that uses it. The
// engine's record also carries, as its change counter, how many presets have been loaded: a new
// count fades the tails out and silences them before the engine takes the new settings.
struct PlateChainSettings
{
    float inputGain = 1.0f; // on the dry signal, which also feeds the send
    std::array<float, PlateChain::numCutFilters> cutoffs { 20000.0f, 20.0f, 20000.0f, 20.0f }; // Hz, open
    PlateParams plate;
    float focusStrengthPercent = 0.0f, focusRecoveryMs = 150.0f;
    float airPercent = 0.0f, warmthPercent = 0.0f;
    float wetWeight = 1.0f; // of the dry/wet mix, the dry signal taking the rest
    float outputGain = 1.0f;
    // The tail holds at its level, and no new input enters the plate.
    bool freeze = false;
    // The pre-delay as a note's length at the host's tempo instead of the time in `plate`.
    bool preDelaySync = false;
    float preDelayBeats = 0.25f; // quarter notes
    double tempoBpm = 120.0;
    // The gated plate: the wet sound closes after the dry input falls below the threshold.
    bool gateOn = false;
    float gateThresholdDb = -40.0f, gateHoldMs = 250.0f, gateReleaseMs = 60.0f;
};
