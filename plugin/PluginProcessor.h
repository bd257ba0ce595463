#pragma once

#include "ParameterTable.h"
#include "PresetHandOver.h"
#include "dsp/PlateChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// What the host talks to: it wires the parameters, the presets and the saved state to the chain
// that processes the audio.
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

    // Chooses factory preset `index` as the preset box does, or loads the current one again over
    // the edits made to it; an index outside the table only silences the tails.
    void loadPreset (int index);

    // The editor's size as a factor of its design size, kept with the project.
    float getEditorScale() const { return editorScale.load(); }
    void setEditorScale (float scale) { editorScale = scale; }

    juce::AudioProcessorValueTreeState valueTreeState;

    // The chain's settings as the parameters and the preset loads stand; any thread may ask.
    PlateChainSettings currentSettings() const;

private:
    void writePreset (int index);
    void feedOutputOnlyChannelsFromInput (juce::AudioBuffer<float>& buffer) const;

    PlateChain chain;
    PresetHandOver presets;
    const ParameterHandles parameters { valueTreeState };
    bool prepared = false;
    std::atomic<float> editorScale { 1.0f };

    // The thread that restores a state, whose preset choice must not load the preset's values
    // over the stored ones.
    std::atomic<std::thread::id> restoringThread {};

    friend class SolvanePlateAudioProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SolvanePlateAudioProcessor)
};
