#include "PluginProcessor.h"

#include "PlatePresets.h"
#include "PluginEditor.h"

#include <cmath>
#include <limits>

SolvanePlateAudioProcessor::SolvanePlateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    valueTreeState.addParameterListener ("verbAlgo", this);

    writePreset ((int) parameters[Parameter::verbAlgo]);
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
    prepared = true;
    chain.prepare (
        { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) getTotalNumOutputChannels() });
}

void SolvanePlateAudioProcessor::releaseResources() {}

void SolvanePlateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
        return;

    feedOutputOnlyChannelsFromInput (buffer);
    followHostTempo();
    chain.process (buffer, currentSettings());
}

void SolvanePlateAudioProcessor::followHostTempo()
{
    // Hosts tell no tempo without a play head, some only while they play, and a broken one may
    // tell zero; the last tempo told stands for it.
    if (const auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                lastHostTempoBpm = *bpm;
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

PlateChainSettings SolvanePlateAudioProcessor::currentSettings() const
{
    auto settings = parameters.chainSettings();
    settings.plate.changeCounter = presets.loads();
    settings.tempoBpm = lastHostTempoBpm.load();
    return settings;
}

double SolvanePlateAudioProcessor::getTailLengthSeconds() const
{
    // Frozen, the tail never ends.
    if (parameters[Parameter::freeze] >= 0.5f)
        return std::numeric_limits<double>::infinity();

    // Long enough for the tail to fall 120 dB, twice the decay time, after the pre-delay and the
    // last early reflection.
    constexpr double lastReflectionSeconds = 0.1;
    const auto settings = currentSettings();
    const auto preDelayMs = settings.preDelaySync ? PlateChain::noteLengthMs (settings.preDelayBeats, settings.tempoBpm)
                                                  : parameters[Parameter::preDelay];
    return 2.0 * parameters[Parameter::decay] + preDelayMs * 0.001 + lastReflectionSeconds;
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
    // A restore sets every stored value itself; a preset load in the middle of it would overwrite
    // the values stored after the preset was chosen.
    if (parameterID == "verbAlgo" && restoringThread.load() != std::this_thread::get_id())
        writePreset ((int) newValue);
}

void SolvanePlateAudioProcessor::loadPreset (int index)
{
    // Through "verbAlgo", whose listener writes the preset, so that the engine runs the preset the
    // host and the editor show; the current preset is written again directly.
    auto* presetChoice = valueTreeState.getParameter ("verbAlgo");
    if (index >= 0 && index < PlatePresets::count && index != getCurrentProgram())
        presetChoice->setValueNotifyingHost (presetChoice->convertTo0to1 ((float) index));
    else
        writePreset (index);
}

void SolvanePlateAudioProcessor::writePreset (int index)
{
    userPresetShown = false;
    presets.loadPreset (index, valueTreeState);

    // Hosts that show the current program learn of the change; the audio thread must not call
    // into the host, and a host that changed "verbAlgo" there knows it already.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void SolvanePlateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SavedState::Session session;
    session.editorScale = editorScale.load();
    session.keepMix = keepMix.load();
    session.compareSide = side.load();
    {
        const juce::ScopedLock lock (sessionLock);
        session.userPresetName = currentUserPresetName();
        session.otherSide = otherSide;
        session.otherSideUserPreset = otherSidePresetName;
    }
    SavedState::write (valueTreeState, session, destData);
}

void SolvanePlateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = SavedState::read (data, sizeInBytes, valueTreeState);
    if (! restored)
        return;

    const auto presetBefore = (int) parameters[Parameter::verbAlgo];

    restoringThread = std::this_thread::get_id();
    valueTreeState.replaceState (restored->parameters);
    restoringThread = std::thread::id();

    const auto& session = restored->session;
    editorScale = session.editorScale;
    keepMix = session.keepMix;
    side = session.compareSide;
    {
        const juce::ScopedLock lock (sessionLock);
        userPresetName = session.userPresetName;
        userPresetShown = session.userPresetName.isNotEmpty();
        otherSide = session.otherSide;
        otherSidePresetName = session.otherSideUserPreset;
    }

    // The stored parameter values stand; the engine takes the stored preset's own settings, over
    // silenced tails.
    if ((int) parameters[Parameter::verbAlgo] != presetBefore)
        presets.soundReplaced();

    sessionChanged.sendChangeMessage();
}

juce::String SolvanePlateAudioProcessor::currentUserPresetName() const
{
    const juce::ScopedLock lock (sessionLock);
    return userPresetShown.load() ? userPresetName : juce::String();
}

void SolvanePlateAudioProcessor::showUserPreset (const juce::String& name)
{
    {
        const juce::ScopedLock lock (sessionLock);
        userPresetName = name;
        userPresetShown = name.isNotEmpty();
    }
    sessionChangedBesideTheParameters();
}

// The editor follows, and the host learns that the project has changed although no parameter did.
void SolvanePlateAudioProcessor::sessionChangedBesideTheParameters()
{
    sessionChanged.sendChangeMessage();
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void SolvanePlateAudioProcessor::setKeepsMix (bool keep)
{
    if (keepMix.exchange (keep) != keep)
        sessionChangedBesideTheParameters();
}

juce::Result SolvanePlateAudioProcessor::renameUserPreset (const juce::String& name, const juce::String& newName)
{
    const auto result = userPresetLibrary.rename (name, newName);
    if (result.failed())
        return result;

    {
        const juce::ScopedLock lock (sessionLock);
        if (userPresetName == name)
            userPresetName = newName;
        if (otherSidePresetName == name)
            otherSidePresetName = newName;
    }
    sessionChangedBesideTheParameters();
    return result;
}

juce::Result SolvanePlateAudioProcessor::saveUserPreset (const juce::String& name)
{
    const auto result = userPresetLibrary.save ({ name, ParameterSnapshot::capture (valueTreeState) });
    if (result.wasOk())
        showUserPreset (name);
    return result;
}

juce::Result SolvanePlateAudioProcessor::loadUserPreset (const juce::String& name)
{
    UserPreset preset;
    if (const auto result = userPresetLibrary.load (name, preset); result.failed())
        return result;

    applyUserPreset (preset);
    return juce::Result::ok();
}

void SolvanePlateAudioProcessor::applyUserPreset (const UserPreset& preset)
{
    putInPlace (preset.sound, keepMix.load());
    showUserPreset (preset.name);
}

void SolvanePlateAudioProcessor::recall (const ParameterSnapshot& sound, const juce::String& name)
{
    putInPlace (sound, false);
    showUserPreset (name);
}

void SolvanePlateAudioProcessor::putInPlace (const ParameterSnapshot& sound, bool keepLevels)
{
    // Counted first, as a factory preset's load is, so that the block that first sees any of the
    // new values also fades the old tail out. "verbAlgo" takes its value without loading its
    // factory preset over the others, as in a restore.
    presets.soundReplaced();

    restoringThread = std::this_thread::get_id();
    for (const auto& spec : ParameterTable::all())
    {
        if (! ParameterSnapshot::holds (spec))
            continue;
        const juce::String id (spec.id);
        if (keepLevels && (id == "mix" || id == "inputGain" || id == "outputGain"))
            continue;

        // A value the sound lacks, one added in a later version, is the parameter's default.
        const auto found = sound.values.find (id);
        const auto value = found != sound.values.end() ? found->second : spec.defaultValue;
        auto* parameter = valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    restoringThread = std::thread::id();

    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void SolvanePlateAudioProcessor::switchCompareSide()
{
    auto playing = ParameterSnapshot::capture (valueTreeState);
    auto playingName = currentUserPresetName();

    ParameterSnapshot recalled;
    juce::String recalledName;
    {
        const juce::ScopedLock lock (sessionLock);
        recalled = otherSide.value_or (playing);
        recalledName = otherSide.has_value() ? otherSidePresetName : playingName;
        otherSide = std::move (playing);
        otherSidePresetName = std::move (playingName);
    }

    side = 1 - side.load();
    recall (recalled, recalledName);
}

void SolvanePlateAudioProcessor::copyToOtherSide()
{
    auto playing = ParameterSnapshot::capture (valueTreeState);
    auto playingName = currentUserPresetName();
    {
        const juce::ScopedLock lock (sessionLock);
        otherSide = std::move (playing);
        otherSidePresetName = std::move (playingName);
    }
    sessionChangedBesideTheParameters();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SolvanePlateAudioProcessor();
}
