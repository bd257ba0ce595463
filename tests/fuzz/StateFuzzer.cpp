/*
 * Fuzzes state restoring. Each input is restored over a reset processor. Every parameter's raw
 * value must then be finite and inside its range, and one processed block must give finite output.
 * Saving that state and restoring it again must reproduce every value exactly. Any failure prints
 * a message and aborts, which the fuzzer records as a crash input.
 */
#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// One processor for the whole run, playing, and put back into its first state before every input
// so that an input's outcome does not depend on the ones before it.
struct Harness
{
    Harness()
    {
        processor.prepareToPlay (48000.0, blockSize);
        // The first state is captured after prepareToPlay, and every input starts from it.
        processor.getStateInformation (firstState);
    }

    void restore (const void* data, size_t size)
    {
        // setStateInformation takes an int size, so inputs longer than INT_MAX are cut to that
        // length.
        processor.setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));
    }

    std::vector<float> values()
    {
        std::vector<float> result;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto value = processor.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();
            const auto range = ranged->getNormalisableRange();
            // Reads the raw atomic value that the audio code uses, not the normalised one.
            if (! (std::isfinite (value) && value >= range.start && value <= range.end))
                fail ((ranged->getParameterID() + " is out of its range: " + juce::String (value)).toRawUTF8());
            result.push_back (value);
        }
        return result;
    }

    void play()
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, (float) ((i * 7 + channel * 3) % 11) / 11.0f - 0.5f);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    fail ("the output is not finite");
    }

    [[noreturn]] static void fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }

    static constexpr int blockSize = 32;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SolvanePlateAudioProcessor processor;
    juce::MemoryBlock firstState;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

Harness& harness()
{
    // Constructed on the first call and then shared by every input for the rest of the run.
    static Harness instance;
    return instance;
}
} // namespace

// libFuzzer's entry point, which libFuzzer itself does not declare.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = harness();
    // Restoring the first state undoes whatever the previous input left behind.
    h.restore (h.firstState.getData(), h.firstState.getSize());

    h.restore (data, size);
    const auto restored = h.values();
    h.play();

    // Whatever was restored, saving it and restoring that changes nothing.
    juce::MemoryBlock saved;
    h.processor.getStateInformation (saved);
    h.restore (saved.getData(), saved.getSize());
    const auto again = h.values();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i] != restored[i])
            Harness::fail ((h.processor.getParameters()[(int) i]->getName (100) + " does not restore to itself: "
                            + juce::String (restored[i]) + " became " + juce::String (again[i]))
                               .toRawUTF8());

    // Always returns 0, because failures abort instead of returning.
    return 0;
}
