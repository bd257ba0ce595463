#include "PluginProcessor.h"

#include "PlatePresets.h"
#include "PluginEditor.h"
#include "SavedState.h"

SolvanePlateAudioProcessor::SolvanePlateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (const auto* id : { "verbAlgo", "pageNum", "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" })
        valueTreeState.addParameterListener (id, this);

    loadPreset ((int) parameters[Parameter::verbAlgo]);
}

SolvanePlateAudioProcessor::~SolvanePlateAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout SolvanePlateAudioProcessor::createParameterLayout()
{
    return ParameterTable::createLayout();
}

const juce::String SolvanePlateAudioProcessor::getName() const
{
    return "Solvane Plate Reverb";
}

void SolvanePlateAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    chain.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) getTotalNumOutputChannels() });
    presets.prepare (valueTreeState);
}

void SolvanePlateAudioProcessor::releaseResources() {}

void SolvanePlateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize == 0)
        return;

    feedOutputOnlyChannelsFromInput (buffer);
    silenceSamplesThatAreNoAudio (buffer);

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= preparedBlockSize)
    {
        presets.applyPending();
        chain.process (buffer, currentSettings());
        return;
    }

    // Hosts may exceed the block size they announced; the work buffers and the oversampler are
    // sized for it, so such a block is processed in slices of that size.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        presets.applyPending();
        chain.process (slice, currentSettings());
    }
}

void SolvanePlateAudioProcessor::feedOutputOnlyChannelsFromInput (juce::AudioBuffer<float>& buffer) const
{
    // Channels beyond the input bus's are output-only: hosts leave anything in them, often the
    // previous block's output, which the chain would feed back into itself. A mono input plays
    // on both sides, as a mono source into a stereo reverb should; no input at all is silence.
    const auto inputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    for (int channel = inputChannels; channel < buffer.getNumChannels(); ++channel)
    {
        if (inputChannels == 0)
            buffer.clear (channel, 0, buffer.getNumSamples());
        else
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
    }
}

void SolvanePlateAudioProcessor::silenceSamplesThatAreNoAudio (juce::AudioBuffer<float>& buffer)
{
    // No audio comes near +48 dBFS: a sample beyond it, or a non-finite one, is what a broken
    // plug-in upstream or a bad edit leaves, and it is taken as silence on every path. Let into the
    // plate, it would ring for seconds over everything that follows; into the focus detector, it
    // would duck the reverb for as long; and scaled by the mix weights or the output gain, it could
    // overflow to infinity. Written as a comparison so that it vectorises.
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

PlateChainSettings SolvanePlateAudioProcessor::currentSettings() const
{
    PlateChainSettings s;
    s.inputGainDb = parameters[Parameter::inputGain];
    s.roomSizePercent = parameters[Parameter::roomSize];
    s.widthPercent = parameters[Parameter::width];
    s.decaySeconds = parameters[Parameter::decay];
    s.diffusionPercent = parameters[Parameter::diffusion];
    s.preDelayMs = parameters[Parameter::preDelay];
    s.modRateHz = parameters[Parameter::modRate];
    s.modDepthPercent = parameters[Parameter::modDepth];
    s.earlySend = parameters[Parameter::earlySend];
    s.earlyLvl = parameters[Parameter::earlyLvl];
    s.lateLvl = parameters[Parameter::lateLvl];
    s.dampingHiMult = parameters[Parameter::dampingHiMult];
    s.dampingLoMult = parameters[Parameter::dampingLoMult];
    s.dampingHiFreq = parameters[Parameter::dampingHiFreq];
    s.dampingLoFreq = parameters[Parameter::dampingLoFreq];
    s.focusStrengthPercent = parameters[Parameter::focusStrength];
    s.focusRecoveryMs = parameters[Parameter::focusRecovery];
    s.airPercent = parameters[Parameter::colorAir];
    s.warmthPercent = parameters[Parameter::colorWarmth];
    s.mixPercent = parameters[Parameter::mix];
    s.outputGainDb = parameters[Parameter::outputGain];
    return s;
}

double SolvanePlateAudioProcessor::getTailLengthSeconds() const
{
    // Long enough for the tail to fall 120 dB, twice the decay time, after the pre-delay and the
    // last early reflection.
    constexpr double lastReflectionSeconds = 0.1;
    return 2.0 * parameters[Parameter::decay] + parameters[Parameter::preDelay] * 0.001 + lastReflectionSeconds;
}

bool SolvanePlateAudioProcessor::acceptsMidi() const
{
    return false;
}

bool SolvanePlateAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* SolvanePlateAudioProcessor::createEditor()
{
    return new SolvanePlateAudioProcessorEditor (*this, valueTreeState);
}

bool SolvanePlateAudioProcessor::hasEditor() const
{
    return true;
}

// The factory presets are the host's programs, chosen through "verbAlgo" as the preset box
// chooses them, so automation, the editor and the saved state always agree on the current one.
int SolvanePlateAudioProcessor::getNumPrograms()
{
    return PlatePresets::count;
}

int SolvanePlateAudioProcessor::getCurrentProgram()
{
    return juce::jlimit (0, PlatePresets::count - 1, (int) parameters[Parameter::verbAlgo]);
}

void SolvanePlateAudioProcessor::setCurrentProgram (int index)
{
    // Hosts set the program they remember again after restoring a state, on reopening a project
    // or after a rescan. That cannot be told from a user choosing the same preset again, and
    // reloading it would put the preset's values over the user's edits, so the current program
    // is left as it is, as the preset box does.
    if (index < 0 || index >= PlatePresets::count || index == getCurrentProgram())
        return;

    auto* presetChoice = valueTreeState.getParameter ("verbAlgo");
    presetChoice->beginChangeGesture();
    presetChoice->setValueNotifyingHost (presetChoice->convertTo0to1 ((float) index));
    presetChoice->endChangeGesture();
}

const juce::String SolvanePlateAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= PlatePresets::count)
        return {};
    return PlatePresets::all()[(size_t) index].name;
}

void SolvanePlateAudioProcessor::changeProgramName (int, const juce::String&) {}

bool SolvanePlateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void SolvanePlateAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "verbAlgo")
    {
        // A restore sets every stored value itself; a preset load in the middle of it would
        // overwrite the values stored after the preset was chosen.
        if (restoringThread.load() != std::this_thread::get_id())
            loadPreset ((int) newValue);
        return;
    }

    for (int filter = 0; filter < PresetHandOver::numCutFilters; ++filter)
    {
        if (parameterID == PresetHandOver::cutParameterId ((PresetHandOver::CutFilter) filter))
        {
            presets.setCutTarget ((PresetHandOver::CutFilter) filter, newValue);
            return;
        }
    }
}

void SolvanePlateAudioProcessor::loadPreset (int index)
{
    presets.loadPreset (index, valueTreeState);

    // Hosts that show the current program learn of the change; the audio thread must not call
    // into the host, and a host that changed "verbAlgo" there knows it already.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void SolvanePlateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SavedState::write (valueTreeState, editorScale.load(), destData);
}

void SolvanePlateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = SavedState::read (data, sizeInBytes, valueTreeState);
    if (! restored)
        return;

    const auto presetBefore = (int) parameters[Parameter::verbAlgo];

    restoringThread = std::this_thread::get_id();
    valueTreeState.replaceState (restored->parameters);
    editorScale = restored->editorScale;
    restoringThread = std::thread::id();

    // The stored parameter values stand; the engine takes the stored preset's own settings.
    const auto presetAfter = (int) parameters[Parameter::verbAlgo];
    if (presetAfter != presetBefore)
        presets.takeEngineSettingsOf (presetAfter);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SolvanePlateAudioProcessor();
}
