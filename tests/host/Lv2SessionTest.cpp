#include "HostedLv2.h"
#include "OlderProject.h"
#include "SessionBesideTheParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The LV2 wrapper keeps the state as one string: the number of bytes, a dot, then the bytes in
// base 64.
std::unique_ptr<juce::XmlElement> xmlOf (const std::string& stored)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (stored.c_str()));
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

std::string storedFrom (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block.toBase64Encoding().toStdString() + '\0';
}
} // namespace

// A session reopened in an LV2 host plays the side of the comparison it was saved on, keeps the
// other side and shows the user preset it showed, and saves all of it again as it was.
TEST (Lv2Session, TheComparisonAndTheUserPresetShownReopenWithTheSession)
{
    constexpr int blockSize = 512;
    HostedLv2 original (48000.0, blockSize);
    ASSERT_TRUE (original.isLoaded()) << SOLVANE_LV2_BINARY;

    auto xml = xmlOf (original.save());
    ASSERT_NE (xml, nullptr);
    addUserPresetAndComparison (*xml);
    const auto session = storedFrom (*xml);

    HostedLv2 reopened (48000.0, blockSize);
    ASSERT_TRUE (reopened.isLoaded());
    ASSERT_EQ (reopened.restore (session), LV2_STATE_SUCCESS);
    reopened.run (blockSize);

    const auto savedAgain = xmlOf (reopened.save());
    ASSERT_NE (savedAgain, nullptr);
    EXPECT_TRUE (savedAgain->isEquivalentTo (xml.get(), false)) << savedAgain->toString() << "\nrather than\n"
                                                                << xml->toString();
}

// A session saved before Freeze, the synced pre-delay and the gate reopens with all of them at
// their defaults, even in an instance where the user had changed every one of them.
TEST (Lv2Session, AnOlderSessionReopensWithTheNewerControlsAtTheirDefaults)
{
    constexpr int blockSize = 512;
    HostedLv2 fresh (48000.0, blockSize), instance (48000.0, blockSize);
    ASSERT_TRUE (fresh.isLoaded()) << SOLVANE_LV2_BINARY;
    ASSERT_TRUE (instance.isLoaded());

    const auto freshXml = xmlOf (fresh.save());
    ASSERT_NE (freshXml, nullptr);
    auto older = xmlOf (fresh.save());
    removeNewerParameters (*older);

    for (const auto& [id, value] : { std::pair { "freeze", 1.0f },
                                     { "preDelaySync", 1.0f },
                                     { "preDelayNote", 11.0f },
                                     { "gateOn", 1.0f },
                                     { "gateThreshold", -20.0f },
                                     { "gateHold", 800.0f },
                                     { "gateRelease", 300.0f } })
        instance.setParameter (instance.map (std::string (SOLVANE_LV2_URI) + ":" + id), value);
    instance.run (blockSize);
    const auto edited = xmlOf (instance.save());
    for (const auto* id : newerParameterIds)
        ASSERT_NE (storedValueOf (*edited, id), storedValueOf (*freshXml, id)) << id << " changed by the user";

    ASSERT_EQ (instance.restore (storedFrom (*older)), LV2_STATE_SUCCESS);
    instance.run (blockSize);
    const auto reopened = xmlOf (instance.save());
    ASSERT_NE (reopened, nullptr);
    for (const auto* id : newerParameterIds)
        EXPECT_EQ (storedValueOf (*reopened, id), storedValueOf (*freshXml, id)) << id;
}
