#include "HostedVst3.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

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
