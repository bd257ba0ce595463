/*
 * Tests the processor's A/B comparison. switchCompareSide flips compareSide between 0 and 1 and
 * recalls the other side's parameter values and user preset name. copyToOtherSide makes the idle
 * side match the playing one. A saved state carries both sides, and a state whose second side is
 * missing or unreadable opens with B equal to A. Every comparison uses allPlainValues with
 * "pageNum" removed, so only the sound's values are compared.
 */
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "TemporaryPresetFolder.h"

#include <gtest/gtest.h>

namespace
{
// A second sound unlike the first in every kind of value: a choice, a time, a level.
void shapeSecondSound (SolvanePlateAudioProcessor& processor)
{
    // A factory preset loads no user preset name, which is why side B reports an empty name later
    // in the first test.
    processor.loadPreset (17); // "Drum Plate L"
    // These three are set after the load, so side B holds these values rather than the preset's.
    setPlainValue (processor, "decay", 6.0f);
    setPlainValue (processor, "mix", 30.0f);
    setPlainValue (processor, "outputGain", -4.0f);
}

// Serialises the whole state, both sides included, into a new block; the block feeds
// setStateInformation and is also compared byte for byte.
juce::MemoryBlock stateOf (SolvanePlateAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The map is taken by value, so erasing the page entry leaves the caller's map as it was.
std::map<juce::String, float> withoutPage (std::map<juce::String, float> values)
{
    values.erase ("pageNum");
    return values;
}
} // namespace

TEST (CompareSides, SwitchingRecallsTheOtherSidesEveryValueAndComesBack)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor processor;
    // Saved before colorAir moves, so side A keeps the name "Mine" while its values differ from
    // the saved preset.
    ASSERT_TRUE (processor.saveUserPreset ("Mine").wasOk());
    setPlainValue (processor, "colorAir", 20.0f);
    const auto a = withoutPage (allPlainValues (processor));

    // Without a second sound yet, B starts as A.
    processor.switchCompareSide();
    EXPECT_EQ (processor.compareSide(), 1);
    EXPECT_EQ (withoutPage (allPlainValues (processor)), a);
    EXPECT_EQ (processor.currentUserPresetName(), "Mine");

    shapeSecondSound (processor);
    const auto b = withoutPage (allPlainValues (processor));
    // A hard stop: if B equalled A, the later checks could not tell which side had been recalled.
    ASSERT_NE (b, a);

    // Over the fade of a preset change, which the count of loads starts.
    const auto loads = processor.currentSettings().plate.changeCounter;
    processor.switchCompareSide();
    EXPECT_EQ (processor.currentSettings().plate.changeCounter, loads + 1);
    EXPECT_EQ (processor.compareSide(), 0);
    EXPECT_EQ (withoutPage (allPlainValues (processor)), a);
    EXPECT_EQ (processor.currentUserPresetName(), "Mine");

    processor.switchCompareSide();
    EXPECT_EQ (withoutPage (allPlainValues (processor)), b);
    // B reads no user name because the factory preset loaded in shapeSecondSound replaced the copy
    // of A it started from.
    EXPECT_EQ (processor.currentUserPresetName(), juce::String()) << "B plays a factory preset";

    // Copying makes the side not playing the same sound.
    processor.copyToOtherSide();
    // After B is copied onto A, switching to A still gives B's values.
    processor.switchCompareSide();
    EXPECT_EQ (withoutPage (allPlainValues (processor)), b);
}

TEST (CompareSides, BothSidesReopenWithTheProject)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor original;
    setPlainValue (original, "decay", 3.0f);
    const auto a = withoutPage (allPlainValues (original));
    original.switchCompareSide();
    shapeSecondSound (original);
    const auto b = withoutPage (allPlainValues (original));

    const auto state = stateOf (original);
    SolvanePlateAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reopened.compareSide(), 1);
    EXPECT_EQ (withoutPage (allPlainValues (reopened)), b);
    // A second save giving the same bytes shows that setStateInformation restores everything
    // getStateInformation writes, the idle side included.
    EXPECT_EQ (stateOf (reopened), state) << "an identical save means an identical instance";

    reopened.switchCompareSide();
    EXPECT_EQ (reopened.compareSide(), 0);
    EXPECT_EQ (withoutPage (allPlainValues (reopened)), a);
}

// A project saved before the comparison existed, or one whose second side is damaged, opens with
// B as A.
TEST (CompareSides, AProjectWithoutASecondSideStartsWithBAsA)
{
    SolvanePlateAudioProcessor original;
    setPlainValue (original, "decay", 3.0f);
    original.switchCompareSide();
    setPlainValue (original, "decay", 8.0f);
    original.switchCompareSide();
    // Side A has decay 3 and side B has decay 8, and the save is made on side A after two
    // switches.
    const auto state = stateOf (original);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // Asserting that OTHER_SIDE exists ensures each case below really removes or damages
    // something.
    ASSERT_NE (xml->getChildByName ("OTHER_SIDE"), nullptr);

    struct Case
    {
        const char* label;
        std::function<void (juce::XmlElement&)> change;
    };
    const Case cases[] = {
        { "older project", [] (juce::XmlElement& root) { root.deleteAllChildElementsWithTagName ("OTHER_SIDE"); } },
        { "damaged second side", [] (juce::XmlElement& root)
          { root.getChildByName ("OTHER_SIDE")->getChildByAttribute ("id", "decay")->setAttribute ("value", "nan"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case edits its own copy, so the second case starts from the undamaged XML.
        auto changed = *xml;
        c.change (changed);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (changed, blob);

        SolvanePlateAudioProcessor reopened;
        reopened.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (plainValue (reopened, "decay"), 3.0f);
        reopened.switchCompareSide();
        EXPECT_EQ (reopened.compareSide(), 1);
        // B reads A's decay of 3, not the saved 8, so the lost or unreadable side was rebuilt from
        // A.
        EXPECT_EQ (plainValue (reopened, "decay"), 3.0f);
    }
}
