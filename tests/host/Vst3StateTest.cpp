#include "HostedVst3.h"
#include "OlderProject.h"
#include "SessionBesideTheParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <public.sdk/source/common/memorystream.h>

#include <functional>

namespace
{
class Vst3State : public ::testing::Test
{
protected:
    static void setPlainValue (juce::AudioPluginInstance& instance, int index, float plain, float minimum,
                               float maximum)
    {
        instance.getParameters()[index]->setValueNotifyingHost ((plain - minimum) / (maximum - minimum));
    }

    // What a running host does between two steps of its user: a block of audio, which hands the
    // processor the host's parameter changes and brings back the plug-in's own, and the timer that
    // passes changes between the host and the plug-in's controller. A test runs no message loop;
    // saving the state passes them on as the timer would.
    static void settle (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);

        juce::MemoryBlock unused;
        instance.getStateInformation (unused);
    }

    // The plug-in's own value of a parameter, as its state holds it; the JUCE host's copy of a
    // value the plug-in changed itself can lag behind.
    static double storedValue (juce::AudioPluginInstance& instance, const char* id)
    {
        Steinberg::MemoryStream stream;
        componentOf (instance).getState (&stream);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
        const auto* parameter = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
        return parameter != nullptr ? parameter->getDoubleAttribute ("value") : -1.0;
    }
};

// Host order of a few parameters, with their ranges.
struct HostedParameter
{
    int index;
    float minimum, maximum;
};
constexpr HostedParameter algorithm { 0, 0, 26 };
constexpr HostedParameter preDelay { 3, 0, 250 };
constexpr HostedParameter decay { 4, 0.1f, 12 };
constexpr HostedParameter inHiCut { 21, 1000, 20000 };
constexpr HostedParameter mix { 24, 0, 100 };
constexpr HostedParameter page { 26, 0, 1 };
constexpr HostedParameter dcCut { 30, 5, 200 };
} // namespace

TEST_F (Vst3State, StateSavedFromOneInstanceRestoresExactlyIntoAnother)
{
    auto source = createHostedVst3 (48000.0, 512);
    auto receiver = createHostedVst3 (48000.0, 512);
    ASSERT_NE (source, nullptr) << SOLVANE_VST3_BUNDLE;
    ASSERT_NE (receiver, nullptr);

    // A preset other than the receiver's, then edits over it that a preset load would overwrite.
    const std::pair<HostedParameter, float> edits[] = {
        { algorithm, 24 }, { decay, 6.5f }, { inHiCut, 4000 }, { mix, 35 }, { page, 1 }, { dcCut, 80 },
    };
    for (const auto& [parameter, value] : edits)
        setPlainValue (*source, parameter.index, value, parameter.minimum, parameter.maximum);
    setPlainValue (*receiver, mix.index, 90, mix.minimum, mix.maximum);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    receiver->setStateInformation (state.getData(), (int) state.getSize());

    const auto& restored = receiver->getParameters();
    for (const auto& [parameter, value] : edits)
        EXPECT_NEAR (restored[parameter.index]->getValue(),
                     (value - parameter.minimum) / (parameter.maximum - parameter.minimum), 1.0e-6f)
            << "parameter " << parameter.index;
    // Written by the preset the source chose, "Lo-Fi Plate S", and not edited since.
    EXPECT_NEAR (restored[preDelay.index]->getValue(), 12 / preDelay.maximum, 1.0e-6f);

    // The state holds every parameter, so an identical save means an identical instance.
    juce::MemoryBlock restoredState;
    receiver->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);
}

// Hosts remember the program as well as the state, and set it again around a restore: Ardour sets
// the program it saved before it hands over the state, others after it, and either may do so in
// an instance that already holds the state. The user's edits over the preset must survive all of
// it, and the program the host reads back must be the preset the state holds.
TEST_F (Vst3State, EditsOverAPresetSurviveAHostSettingTheProgramAroundARestore)
{
    constexpr int darkPlateM = 7;
    constexpr float editedDecay = 6.05f;

    auto source = createHostedVst3 (48000.0, 512);
    ASSERT_NE (source, nullptr) << SOLVANE_VST3_BUNDLE;
    source->prepareToPlay (48000.0, 512);
    source->setCurrentProgram (darkPlateM);
    settle (*source);
    setPlainValue (*source, decay.index, editedDecay, decay.minimum, decay.maximum);
    settle (*source);

    // What the session keeps beside the parameters must come through the host's steps as well.
    Steinberg::MemoryStream ownState;
    componentOf (*source).getState (&ownState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (ownState.getData(), (int) ownState.getSize());
    ASSERT_NE (xml, nullptr);
    addUserPresetAndComparison (*xml);
    juce::MemoryBlock withSession;
    juce::AudioProcessor::copyXmlToBinary (*xml, withSession);
    Steinberg::MemoryStream sessionStream (withSession.getData(), (Steinberg::TSize) withSession.getSize());
    ASSERT_EQ (componentOf (*source).setState (&sessionStream), Steinberg::kResultOk);
    settle (*source);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    const auto restoreThenSetProgram = [&] (juce::AudioPluginInstance& instance)
    {
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
        instance.setCurrentProgram (darkPlateM);
    };
    const auto setProgramThenRestore = [&] (juce::AudioPluginInstance& instance)
    {
        instance.setCurrentProgram (darkPlateM);
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
    };
    const struct
    {
        const char* label;
        bool sameInstance;
        std::function<void (juce::AudioPluginInstance&)> hostSteps;
    } cases[] = {
        { "a new instance, the state restored and then the program set", false, restoreThenSetProgram },
        { "a new instance, the program set and then the state restored", false, setProgramThenRestore },
        { "the same instance, the state restored and then the program set", true, restoreThenSetProgram },
        { "the same instance, the program set and then the state restored", true, setProgramThenRestore },
    };

    for (const auto& c : cases)
    {
        auto fresh = c.sameInstance ? nullptr : createHostedVst3 (48000.0, 512);
        auto& instance = c.sameInstance ? *source : *fresh;
        instance.prepareToPlay (48000.0, 512);
        c.hostSteps (instance);
        settle (instance);
        settle (instance);

        const auto& parameters = instance.getParameters();
        EXPECT_NEAR (parameters[decay.index]->getValue(),
                     (editedDecay - decay.minimum) / (decay.maximum - decay.minimum), 1.0e-6f)
            << c.label;
        EXPECT_NEAR (parameters[algorithm.index]->getValue(), darkPlateM / algorithm.maximum, 1.0e-6f) << c.label;
        EXPECT_EQ (instance.getCurrentProgram(), darkPlateM) << c.label;

        juce::MemoryBlock savedAgain;
        instance.getStateInformation (savedAgain);
        EXPECT_EQ (savedAgain, saved) << c.label;

        Steinberg::MemoryStream stateAgain;
        componentOf (instance).getState (&stateAgain);
        const auto xmlAgain = juce::AudioProcessor::getXmlFromBinary (stateAgain.getData(), (int) stateAgain.getSize());
        ASSERT_NE (xmlAgain, nullptr);
        EXPECT_TRUE (xmlAgain->isEquivalentTo (xml.get(), false)) << c.label;
    }
}

// The host's "Program" and the plug-in's "Algorithm" are one choice: a program the host chooses is
// the preset the plug-in loads, whichever program was current before and however long the host
// takes to pass it on, and after a restore the host reads the stored preset as its program.
TEST_F (Vst3State, TheHostsProgramAndTheAlgorithmAgree)
{
    auto instance = createHostedVst3 (48000.0, 512);
    ASSERT_NE (instance, nullptr) << SOLVANE_VST3_BUNDLE;
    instance->prepareToPlay (48000.0, 512);

    for (const int program : { 20, 3, 20, 26 })
    {
        instance->setCurrentProgram (program);
        settle (*instance);
        settle (*instance);
        EXPECT_EQ (storedValue (*instance, "verbAlgo"), program) << "program " << program << " chosen by the host";
        EXPECT_EQ (instance->getCurrentProgram(), program);
    }

    juce::MemoryBlock vocalPlateL;
    instance->setCurrentProgram (20);
    settle (*instance);
    instance->getStateInformation (vocalPlateL);
    instance->setCurrentProgram (3);
    settle (*instance);
    ASSERT_EQ (instance->getCurrentProgram(), 3);

    auto reopened = createHostedVst3 (48000.0, 512);
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (48000.0, 512);
    for (auto* target : { instance.get(), reopened.get() })
    {
        target->setStateInformation (vocalPlateL.getData(), (int) vocalPlateL.getSize());
        settle (*target);
        EXPECT_EQ (target->getCurrentProgram(), 20) << (target == instance.get() ? "same instance" : "new instance");
    }
}

// A project saved before Freeze, the synced pre-delay and the gate reopens with all of them at
// their defaults, even in an instance where the user had changed every one of them.
TEST_F (Vst3State, AnOlderProjectReopensWithTheNewerControlsAtTheirDefaults)
{
    auto fresh = createHostedVst3 (48000.0, 512);
    auto instance = createHostedVst3 (48000.0, 512);
    ASSERT_NE (fresh, nullptr) << SOLVANE_VST3_BUNDLE;
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    const auto ownState = [] (juce::AudioPluginInstance& plugin)
    {
        Steinberg::MemoryStream stream;
        componentOf (plugin).getState (&stream);
        return juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
    };
    const auto freshXml = ownState (*fresh);
    ASSERT_NE (freshXml, nullptr);

    for (auto* parameter : instance->getParameters())
        if (parameter->getParameterIndex() >= 34)
            parameter->setValueNotifyingHost (0.9f);
    settle (*instance);
    const auto edited = ownState (*instance);
    for (const auto* id : newerParameterIds)
        ASSERT_NE (storedValueOf (*edited, id), storedValueOf (*freshXml, id)) << id << " changed by the user";

    auto older = ownState (*fresh);
    removeNewerParameters (*older);
    juce::MemoryBlock olderState;
    juce::AudioProcessor::copyXmlToBinary (*older, olderState);
    Steinberg::MemoryStream olderStream (olderState.getData(), (Steinberg::TSize) olderState.getSize());
    ASSERT_EQ (componentOf (*instance).setState (&olderStream), Steinberg::kResultOk);
    settle (*instance);

    const auto reopened = ownState (*instance);
    ASSERT_NE (reopened, nullptr);
    for (const auto* id : newerParameterIds)
        EXPECT_EQ (storedValueOf (*reopened, id), storedValueOf (*freshXml, id)) << id;
}
