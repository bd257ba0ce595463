#include "HostedLv2.h"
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
