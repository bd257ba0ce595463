#include "PluginProcessor.h"

SolvanePlateAudioProcessor::SolvanePlateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (const auto* id : { "verbAlgo", "pageNum", "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" })
        valueTreeState.addParameterListener (id, this);
}

SolvanePlateAudioProcessor::~SolvanePlateAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout SolvanePlateAudioProcessor::createParameterLayout()
{
    static const juce::StringArray platePresetNames {
        "Classic Plate S", "Classic Plate M", "Classic Plate L",
        "Bright Plate S",  "Bright Plate M",  "Bright Plate L",
        "Dark Plate S",    "Dark Plate M",    "Dark Plate L",
        "Vintage Plate S", "Vintage Plate M", "Vintage Plate L",
        "Modern Plate S",  "Modern Plate M",  "Modern Plate L",
        "Drum Plate S",    "Drum Plate M",    "Drum Plate L",
        "Vocal Plate S",   "Vocal Plate M",   "Vocal Plate L",
        "Guitar Plate S",  "Guitar Plate M",  "Guitar Plate L",
        "Lo-Fi Plate S",   "Lo-Fi Plate M",   "Lo-Fi Plate L"
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto choiceAttributes = juce::AudioParameterChoiceAttributes().withMeta (true);

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "verbAlgo", 1 }, "Algorithm", platePresetNames, 0, choiceAttributes));

    const auto addFloat = [&layout] (const char* id, const char* name, float minimum, float maximum,
                                     float defaultValue, const char* unit)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (unit)));
    };

    addFloat ("focusStrength", "Strength", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("focusRecovery", "Recovery", 10.0f, 1200.0f, 150.0f, "ms");
    addFloat ("preDelay", "PreDelay", 0.0f, 250.0f, 0.0f, "ms");
    addFloat ("decay", "Decay", 0.1f, 12.0f, 1.5f, "s");
    addFloat ("diffusion", "Diffuse", 0.0f, 100.0f, 60.0f, "%");
    addFloat ("colorAir", "Air", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("colorWarmth", "Warmth", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("roomSize", "Space Size", 0.0f, 100.0f, 50.0f, "%");
    addFloat ("width", "Space Width", 0.0f, 100.0f, 100.0f, "%");
    addFloat ("dampingHiFreq", "Freq", 1000.0f, 20000.0f, 6000.0f, "Hz");
    addFloat ("dampingHiMult", "Mult", 0.0f, 1.0f, 0.5f, "");
    addFloat ("dampingLoFreq", "Freq", 20.0f, 1000.0f, 200.0f, "Hz");
    addFloat ("dampingLoMult", "Mult", 0.0f, 1.0f, 0.3f, "");
    addFloat ("modRate", "Rate", 0.02f, 5.0f, 0.2f, "Hz");
    addFloat ("modDepth", "Depth", 0.0f, 100.0f, 40.0f, "%");
    addFloat ("eqHiCut", "HiCut", 1000.0f, 20000.0f, 12000.0f, "Hz");
    addFloat ("eqLoCut", "LoCut", 20.0f, 1000.0f, 100.0f, "Hz");
    addFloat ("earlySend", "ER Send", 0.0f, 1.0f, 0.7f, "");
    addFloat ("earlyLvl", "ER Lvl", 0.0f, 1.0f, 0.7f, "");
    addFloat ("lateLvl", "Late Lvl", 0.0f, 1.0f, 0.9f, "");
    addFloat ("inHiCut", "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, "Hz");
    addFloat ("inLoCut", "In Lo-Cut", 20.0f, 1000.0f, 20.0f, "Hz");
    addFloat ("inputGain", "IN", -24.0f, 24.0f, 0.0f, "dB");
    addFloat ("mix", "MIX", 0.0f, 100.0f, 100.0f, "%");
    addFloat ("outputGain", "OUT", -24.0f, 24.0f, 0.0f, "dB");

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "pageNum", 1 }, "Page", juce::StringArray { "Front", "Advanced" }, 0, choiceAttributes));

    const auto addInternal = [&layout] (const char* id, const char* name, float minimum, float maximum,
                                        float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue,
            juce::AudioParameterFloatAttributes().withMeta (true)));
    };

    addInternal ("inDamp", "_i_0001", 0.0f, 1.0f, 1.0f);
    addInternal ("tankDamp", "_i_0002", 0.0f, 1.0f, 1.0f);
    addInternal ("outDamp", "_i_0003", 0.0f, 1.0f, 1.0f);
    addInternal ("dcCut", "_i_0004", 5.0f, 200.0f, 5.0f);
    addInternal ("spinDiff", "_i_0005", 0.0f, 0.5f, 0.1f);
    addInternal ("spinLim", "_i_0006", 0.0f, 10.0f, 2.5f);
    addInternal ("wander", "_i_0007", 0.0f, 1.0f, 0.0f);

    return layout;
}

const juce::String SolvanePlateAudioProcessor::getName() const { return "Solvane Plate Reverb"; }

void SolvanePlateAudioProcessor::prepareToPlay (double, int) {}

void SolvanePlateAudioProcessor::releaseResources() {}

void SolvanePlateAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double SolvanePlateAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool SolvanePlateAudioProcessor::acceptsMidi() const { return false; }

bool SolvanePlateAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SolvanePlateAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool SolvanePlateAudioProcessor::hasEditor() const { return true; }

int SolvanePlateAudioProcessor::getNumPrograms() { return 1; }

int SolvanePlateAudioProcessor::getCurrentProgram() { return 0; }

void SolvanePlateAudioProcessor::setCurrentProgram (int) {}

const juce::String SolvanePlateAudioProcessor::getProgramName (int) { return {}; }

void SolvanePlateAudioProcessor::changeProgramName (int, const juce::String&) {}

void SolvanePlateAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void SolvanePlateAudioProcessor::setStateInformation (const void*, int) {}

bool SolvanePlateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void SolvanePlateAudioProcessor::parameterChanged (const juce::String&, float) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SolvanePlateAudioProcessor();
}
