#pragma once

#include "ParameterSnapshot.h"
#include "ParameterTable.h"
#include "PresetHandOver.h"
#include "SavedState.h"
#include "UserPresetLibrary.h"
#include "dsp/PlateChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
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

    // The user's presets, from the message thread. Loading one puts its sound in place as a
    // factory preset does, leaving MIX, IN and OUT alone while keepsMix() is on; saving one makes
    // it the preset shown.
    UserPresetLibrary& userPresets() { return userPresetLibrary; }
    juce::Result saveUserPreset (const juce::String& name);
    juce::Result loadUserPreset (const juce::String& name);
    void applyUserPreset (const UserPreset&);
    // Renames the preset's file, and the preset wherever it is shown, on either side.
    juce::Result renameUserPreset (const juce::String& name, const juce::String& newName);
    bool keepsMix() const { return keepMix.load(); }
    void setKeepsMix (bool keep);

    // The user preset the preset box shows: the one loaded or saved last, or nothing once a
    // factory preset is chosen, by the user or the host.
    juce::String currentUserPresetName() const;

    // Puts every value of `sound` in place, over the fade of a preset change, and shows
    // `userPresetName` (empty: the factory preset "Algorithm" holds). What undo and the
    // comparison use to go back to a sound.
    void recall (const ParameterSnapshot& sound, const juce::String& userPresetName);

    // The A/B comparison: two sounds, one playing (side 0 is A). Switching keeps the sound playing
    // on its side and recalls the other; a project without a second sound starts with B as A.
    int compareSide() const { return side.load(); }
    void switchCompareSide();
    void copyToOtherSide();

    // Told, on the message thread, when the preset shown, the side or the keep-mix switch change
    // other than through a parameter.
    juce::ChangeBroadcaster sessionChanged;

    juce::AudioProcessorValueTreeState valueTreeState;

    // The chain's settings as the parameters and the preset loads stand; any thread may ask.
    PlateChainSettings currentSettings() const;

private:
    void writePreset (int index);
    void putInPlace (const ParameterSnapshot& sound, bool keepLevels);
    void showUserPreset (const juce::String& name);
    void sessionChangedBesideTheParameters();
    void feedOutputOnlyChannelsFromInput (juce::AudioBuffer<float>& buffer) const;
    // Takes the tempo the play head tells, if it tells one; from the audio thread only.
    void followHostTempo();

    PlateChain chain;
    PresetHandOver presets;
    const ParameterHandles parameters { valueTreeState };
    bool prepared = false;
    // The last tempo the host told; any thread may read it.
    std::atomic<double> lastHostTempoBpm { PlateChainSettings {}.tempoBpm };
    std::atomic<float> editorScale { 1.0f };

    UserPresetLibrary userPresetLibrary;
    std::atomic<bool> keepMix { true };
    // The name goes with the flag, which a factory preset chosen on the audio thread clears.
    juce::String userPresetName;
    std::atomic<bool> userPresetShown { false };
    std::atomic<int> side { 0 };
    // The sound of the side not playing, and the user preset it showed.
    std::optional<ParameterSnapshot> otherSide;
    juce::String otherSidePresetName;
    // Guards the names and the other side against a host saving the state from its own thread.
    juce::CriticalSection sessionLock;

    // The thread that restores a state, whose preset choice must not load the preset's values
    // over the stored ones.
    std::atomic<std::thread::id> restoringThread {};

    friend class SolvanePlateAudioProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SolvanePlateAudioProcessor)
};
