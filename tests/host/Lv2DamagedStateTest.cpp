#include "HostedLv2.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The stored state string with the mix parameter changed, as a session saved after that edit
// would hold it.
std::string withMix (const std::string& stored, double mix)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (stored.c_str()));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return {};

    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        if (parameter->getStringAttribute ("id") == "mix")
            parameter->setAttribute ("value", mix);

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed.toBase64Encoding().toStdString() + '\0';
}

bool runIsFinite (HostedLv2& plugin, int blockSize)
{
    for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            plugin.input (channel)[(size_t) i] = 0.25f * std::sin (0.05f * (float) (i * (channel + 1)));

    plugin.run ((uint32_t) blockSize);

    for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
        for (const auto sample : plugin.output (channel))
            if (! std::isfinite (sample))
                return false;
    return true;
}
} // namespace

// The LV2 wrapper keeps the state as one string: the number of bytes, a dot, then the bytes in
// base 64. A host that hands back a damaged one must find the plug-in as it was.
TEST (Lv2State, DamagedStateStringLeavesThePluginAsItWas)
{
    constexpr int blockSize = 512;
    HostedLv2 plugin (48000.0, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << SOLVANE_LV2_BINARY;

    const auto initial = plugin.save();
    const auto session = withMix (initial, 35.0);
    const auto dot = session.find ('.');
    ASSERT_NE (dot, std::string::npos) << session;

    const auto payload = session.substr (dot);
    const auto numBytes = std::stoll (session.substr (0, dot));
    const struct
    {
        const char* name;
        std::string stored;
    } cases[] = {
        { "negative size", "-1" + payload },
        { "size that wraps round an int", "4294967295" + payload },
        { "size past 2 GB", "3000000000" + payload },
        { "one byte more than encoded", std::to_string (numBytes + 1) + payload },
        { "one byte fewer than encoded", std::to_string (numBytes - 1) + payload },
        { "size with a letter in it", "1e3" + payload },
        { "no size", payload.substr (1) },
        { "cut in half", session.substr (0, session.size() / 2) + '\0' },
        { "nothing", std::string (1, '\0') },
    };

    for (const auto& [name, stored] : cases)
    {
        EXPECT_NE (plugin.restore (stored), LV2_STATE_SUCCESS) << name;
        EXPECT_EQ (plugin.save(), initial) << name;
        EXPECT_TRUE (runIsFinite (plugin, blockSize)) << name;
    }

    EXPECT_EQ (plugin.restore (session), LV2_STATE_SUCCESS);
    EXPECT_EQ (plugin.save(), session);
}
