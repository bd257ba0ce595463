#pragma once

#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"
#include "dsp/PlateParams.h"
#include "dsp/SolvanePlateDSP.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <thread>

class SolvanePlateAudioProcessor : public juce::AudioProcessor,
                                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    SolvanePlateAudioProcessor();
    ~SolvanePlateAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void loadPreset (int index);

private:
    enum CutFilter { inHiCut, inLoCut, eqHiCut, eqLoCut, numCutFilters };

    // The current plain value of every parameter the block chain reads, looked up once.
    struct ParameterValues
    {
        explicit ParameterValues (juce::AudioProcessorValueTreeState&);
        std::atomic<float>& get (const char* id) const;

        juce::AudioProcessorValueTreeState& state;
        std::atomic<float>& inputGain;
        std::atomic<float>& roomSize;
        std::atomic<float>& width;
        std::atomic<float>& decay;
        std::atomic<float>& diffusion;
        std::atomic<float>& preDelay;
        std::atomic<float>& modRate;
        std::atomic<float>& modDepth;
        std::atomic<float>& earlySend;
        std::atomic<float>& earlyLvl;
        std::atomic<float>& lateLvl;
        std::atomic<float>& dampingHiMult;
        std::atomic<float>& dampingLoMult;
        std::atomic<float>& dampingHiFreq;
        std::atomic<float>& dampingLoFreq;
        std::atomic<float>& focusStrength;
        std::atomic<float>& focusRecovery;
        std::atomic<float>& colorAir;
        std::atomic<float>& colorWarmth;
        std::atomic<float>& mix;
        std::atomic<float>& outputGain;
        std::atomic<float>& verbAlgo;
    };

    void feedOutputOnlyChannelsFromInput (juce::AudioBuffer<float>& buffer) const;
    static void silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer);
    void processSlice (juce::AudioBuffer<float>& buffer);
    void applyChangesFromOtherThreads();
    void writeEngineSettings();
    void stampSettingsChange();
    void setCutTarget (CutFilter filter, float frequency);
    void applyCutTarget (CutFilter filter, float frequency);
    void postEngineOnlySettings (int presetIndex);
    void applyEngineOnlySettings (int presetIndex, int loads);
    void requestTailClear();

    PlateParams settingsSnapshot;

public:
    juce::AudioProcessorValueTreeState valueTreeState;

private:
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

    const ParameterValues parameters { valueTreeState };
    int preparedBlockSize = 0;

    // Hand-over from the threads that change parameters, load presets or restore state to the
    // audio thread, which picks everything up at the start of its next block. Until the first
    // prepareToPlay no audio thread runs, so changes are applied at once.
    std::atomic<bool> audioThreadMayRun { false };
    std::array<std::atomic<float>, numCutFilters> cutTargets;
    std::atomic<int> pendingPreset { 0 };
    std::atomic<int> pendingPresetLoads { 0 };
    std::atomic<bool> tailClearRequested { false };
    std::atomic<std::thread::id> restoringThread {};

    friend class SolvanePlateAudioProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SolvanePlateAudioProcessor)
};
