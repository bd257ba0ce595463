/*
 * Feeds a VST3 plug-in component states that were damaged on purpose, then checks that it either
 * turns them away unchanged or keeps producing finite audio. SetUp builds two reference states:
 * the fresh instance's state, and a session with a preset, an edit and the bypass on. It then
 * restores the fresh state, so each test starts from it. sizeField and withSizeField read and
 * replace the trailer's size field, which they find by counting back from the end of the bytes.
 * Tests call restore and then state or processBlockIsFinite on the same instance.
 */
#include "HostedVst3.h"

#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<char>;
using juce::uint64;

// JUCE's VST3 wrapper ends the plug-in's state with a zero int64, its private data, the size of
// that data as an int64, and this identifier.
constexpr char trailerIdentifier[] = "JUCEPrivateData";
// Counts only the identifier's characters, not the literal's terminating null, since the size
// field sits directly before those characters.
constexpr size_t identifierSize = sizeof (trailerIdentifier) - 1;
// Distance from the end of the state back to the first byte of the size field: the identifier plus
// the eight-byte field, 15 + 8 = 23 bytes.
constexpr size_t sizeFieldFromEnd = identifierSize + sizeof (uint64);

// Reads the field in the machine's byte order; the state must be at least sizeFieldFromEnd bytes
// long or the read starts before the data.
uint64 sizeField (const Bytes& state)
{
    uint64 value = 0;
    std::memcpy (&value, state.data() + state.size() - sizeFieldFromEnd, sizeof (value));
    return value;
}

// Takes the state by value and returns that copy with the field replaced, so the session passed in
// stays intact for the next case.
Bytes withSizeField (Bytes state, uint64 value)
{
    std::memcpy (state.data() + state.size() - sizeFieldFromEnd, &value, sizeof (value));
    return state;
}

// States go to the plug-in's IComponent as a host hands them over from a saved session. The
// JUCE host's setStateInformation would not do: it expects its own XML wrapping around them.
class Vst3DamagedState : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        instance = createHostedVst3 (48000.0, blockSize);
        ASSERT_NE (instance, nullptr) << SOLVANE_VST3_BUNDLE;
        instance->prepareToPlay (48000.0, blockSize);
        // Taken before any change, so initial is what a fresh instance reports.
        initial = state();

        // A saved session that differs from a fresh instance in its preset, an edit over it and
        // the wrapper's bypass flag, which is kept in the private data.
        auto& parameters = instance->getParameters();
        parameters[0]->setValueNotifyingHost (0.5f);
        parameters[24]->setValueNotifyingHost (0.3f);
        instance->getBypassParameter()->setValueNotifyingHost (1.0f);
        // A block is processed before saving so that the changes reach the processor before its
        // state is read.
        ASSERT_TRUE (processBlockIsFinite());
        session = state();
        ASSERT_NE (session, initial);
        // A nonzero size confirms the trailer carries private data, so the damage cases below have
        // something to corrupt.
        ASSERT_GT (sizeField (session), 0u);

        // Each test starts from the fresh state, which lets the trailer test expect a refused
        // restore to leave exactly initial.
        restore (initial);
        ASSERT_EQ (state(), initial);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    Bytes state()
    {
        Steinberg::MemoryStream stream;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ (componentOf (*instance).getState (&stream), Steinberg::kResultOk);
        return { stream.getData(), stream.getData() + stream.getSize() };
    }

    void restore (const Bytes& bytes)
    {
        Steinberg::MemoryStream stream;
        stream.write (const_cast<char*> (bytes.data()), (Steinberg::int32) bytes.size(), nullptr);
        // The result is not checked, because damaged states are expected to be refused.
        componentOf (*instance).setState (&stream);
    }

    bool processBlockIsFinite()
    {
        // A fixed sine that differs per channel, so every call sees the same input and a
        // non-finite output can only come from the plug-in's state.
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.25f * std::sin (0.05f * (float) (i * (channel + 1))));

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    Bytes initial, session;
};
} // namespace

TEST_F (Vst3DamagedState, DamagedTrailerSizeLeavesThePluginAsItWas)
{
    const auto stored = sizeField (session);
    // What the session leaves for private data once the identifier and both int64 fields are taken
    // out, the largest size that still fits inside the state.
    const auto room = session.size() - identifierSize - 2 * sizeof (uint64);
    const struct
    {
        const char* name;
        uint64 value;
    } cases[] = {
        { "one more than stored", stored + 1 },
        { "one less than stored", stored - 1 },
        { "zero", 0 },
        { "exactly the room there is", room },
        { "one more than there is room for", room + 1 },
        { "the whole state", session.size() },
        { "2 GiB", 0x80000000ull },
        { "-8", (uint64) -8 },
        { "largest int64", 0x7fffffffffffffffull },
        { "every bit set", ~0ull },
    };

    // Each damaged session is restored over whatever the previous case left, and the state must
    // still read back as initial, so every refused restore must change nothing.
    for (const auto& [name, value] : cases)
    {
        restore (withSizeField (session, value));
        EXPECT_EQ (state(), initial) << name;
        EXPECT_TRUE (processBlockIsFinite()) << name;
    }
}

TEST_F (Vst3DamagedState, NoDamageCrashesOrSpoilsTheNextValidRestore)
{
    using Damage = std::function<Bytes (Bytes, std::mt19937&)>;
    // Bytes at the end taken by the private data and its trailer: the stored size, the leading
    // zero int64, the size field and the identifier.
    const auto trailerLength = (size_t) sizeField (session) + 2 * sizeof (uint64) + identifierSize;

    const struct
    {
        const char* name;
        Damage damage;
    } damages[] = {
        { "truncated",
          [] (Bytes s, std::mt19937& random)
          {
              // Keeps 0 to size − 1 bytes, so the state is always shorter than the session.
              s.resize (random() % s.size());
              return s;
          } },
        { "bits flipped anywhere",
          [] (Bytes s, std::mt19937& random)
          {
              // Makes 1 to 8 single-bit flips at random bytes; two flips can hit the same bit and
              // cancel out.
              for (auto n = 1 + random() % 8; n > 0; --n)
                  s[random() % s.size()] ^= (char) (1 << (random() % 8));
              return s;
          } },
        { "bits flipped in the private data and trailer",
          [trailerLength] (Bytes s, std::mt19937& random)
          {
              for (auto n = 1 + random() % 4; n > 0; --n)
                  s[s.size() - 1 - random() % trailerLength] ^= (char) (1 << (random() % 8));
              return s;
          } },
        { "trailer size of any magnitude",
          [] (Bytes s, std::mt19937& random)
          {
              const auto high = (uint64) random();
              const auto low = (uint64) random();
              // Two 32-bit draws form a 64-bit value, shifted right by 0 to 63 bits so that tiny
              // and huge sizes both come up.
              return withSizeField (std::move (s), (high << 32 | low) >> (random() % 64));
          } },
        { "garbage appended",
          [] (Bytes s, std::mt19937& random)
          {
              for (auto n = 1 + random() % 64; n > 0; --n)
                  s.push_back ((char) random());
              return s;
          } },
    };

    constexpr int statesPerDamage = 600;
    // A fixed seed gives the same damaged states on every run, so the state index in a failure
    // message can be reproduced.
    std::mt19937 random (20240611);
    for (const auto& [name, damage] : damages)
    {
        for (int i = 0; i < statesPerDamage; ++i)
        {
            restore (damage (session, random));
            // Only finite output is checked here, not whether the state was refused.
            ASSERT_TRUE (processBlockIsFinite()) << name << ", state " << i;
        }
    }

    // A valid restore after all the damage must bring back the exact session bytes.
    restore (session);
    EXPECT_EQ (state(), session);
}
