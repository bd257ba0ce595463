/*
 * Compares the built plug-ins on a mono track, where the host passes one real input channel and a
 * second channel that is only an output. For VST3, a mono-input layout is rendered beside a stereo
 * layout fed the same signal on both channels. For LV2, the output buffers are filled with garbage
 * or with zeros before each run. Each render uses a fresh instance over the same forty blocks. The
 * results are compared sample for sample, so any trace of the garbage shows up as an inexact
 * match.
 */
#include "HostedLv2.h"
#include "HostedVst3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A mono track with the reverb as an insert: the host gives one input channel and two output
// channels, and the output-only channel holds whatever the host left there. Nothing of that
// may reach the output.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 40;
// This value is written into channels the plug-in should only overwrite. It is nonzero, so any
// leak breaks exact silence.
constexpr float garbage = 0.42f;

using Set = juce::AudioChannelSet;

// Each entry pairs a label with plain values for mix and output gain. The same values drive both
// formats.
struct Settings
{
    const char* what;
    float mix;        // %
    float outputGain; // dB
};

const Settings settingsToTry[] = {
    { "mix 10 %, out +3 dB", 10.0f, 3.0f },
    { "mix 100 %, out 0 dB", 100.0f, 0.0f },
};

// A single impulse at sample 100 in the first block, followed by silence for the whole render.
std::vector<float> impulseSignal()
{
    std::vector<float> signal ((size_t) (numBlocks * blockSize), 0.0f);
    signal[100] = 0.9f;
    return signal;
}

struct StereoOutput
{
    std::vector<float> left, right;
};

// Maps a plain value onto the 0–1 range linearly. For example, 3 dB in -24..24 gives 27 / 48 =
// 0.5625.
void setPlain (juce::AudioPluginInstance& instance, int index, float plain, float minimum, float maximum)
{
    instance.getParameters()[index]->setValueNotifyingHost ((plain - minimum) / (maximum - minimum));
}

// Runs the signal through the built VST3 with the given input layout. With a mono input the
// second channel is output-only and gets garbage before every block; with a stereo input it
// carries the signal too.
StereoOutput renderVst3 (const Set& input, const std::vector<float>& signal, const Settings& settings)
{
    StereoOutput output;
    auto instance = createHostedVst3 (sampleRate, blockSize);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "cannot load " << SOLVANE_VST3_BUNDLE;
        return output;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (Set::stereo());
    if (! instance->setBusesLayout (layout))
    {
        ADD_FAILURE() << "the layout was refused";
        return output;
    }

    // Indices 24 and 25 are used as mix and output gain, with the ranges given here.
    setPlain (*instance, 24, settings.mix, 0.0f, 100.0f);
    setPlain (*instance, 25, settings.outputGain, -24.0f, 24.0f);
    instance->prepareToPlay (sampleRate, blockSize);

    // The buffer always has two channels. With a mono layout, channel 1 is the output-only one.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        buffer.copyFrom (0, 0, signal.data() + start, blockSize);
        // The fill is redone every block, because processBlock leaves the previous output in
        // channel 1.
        if (input == Set::mono())
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), garbage, blockSize);
        else
            buffer.copyFrom (1, 0, signal.data() + start, blockSize);

        // Processing happens in place, so the output is read back from the same buffer.
        instance->processBlock (buffer, midi);
        output.left.insert (output.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        output.right.insert (output.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    instance->releaseResources();
    return output;
}

// The same through the built LV2, whose host feeds the mono signal to both inputs; its output
// buffers hold garbage before every block, or silence.
StereoOutput renderLv2 (const std::vector<float>& signal, const Settings& settings, bool garbageInOutputs)
{
    StereoOutput output;
    HostedLv2 plugin (sampleRate, blockSize);
    if (! plugin.isLoaded())
    {
        ADD_FAILURE() << "cannot load " << SOLVANE_LV2_BINARY;
        return output;
    }

    // These values are queued before the first run, so they apply from the first block on.
    plugin.setParameter (plugin.map (std::string (SOLVANE_LV2_URI) + ":mix"), settings.mix);
    plugin.setParameter (plugin.map (std::string (SOLVANE_LV2_URI) + ":outputGain"), settings.outputGain);

    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            std::copy_n (signal.begin() + (std::ptrdiff_t) start, blockSize, plugin.input (channel).begin());
            // The outputs are refilled before each run. Otherwise the previous block's output
            // would sit there in place of garbage or silence.
            std::fill (plugin.output (channel).begin(), plugin.output (channel).end(),
                       garbageInOutputs ? garbage : 0.0f);
        }

        plugin.run (blockSize);
        output.left.insert (output.left.end(), plugin.output (0).begin(), plugin.output (0).end());
        output.right.insert (output.right.end(), plugin.output (1).begin(), plugin.output (1).end());
    }
    return output;
}

// ASSERT_EQ stops at the first nonzero sample, so one failure reports one sample rather than
// thousands.
void expectExactSilence (const StereoOutput& output, const std::string& what)
{
    for (const auto* channel : { &output.left, &output.right })
        for (size_t i = 0; i < channel->size(); ++i)
            ASSERT_EQ ((*channel)[i], 0.0f) << what << ", sample " << i;
}

// Each side must stay finite and below magnitude 4, and must carry some energy. This catches both
// runaway feedback and a dead channel.
void expectBoundedReverbOnBothSides (const StereoOutput& output, const std::string& what)
{
    for (const auto* channel : { &output.left, &output.right })
    {
        double energy = 0.0;
        for (const auto sample : *channel)
        {
            ASSERT_TRUE (std::isfinite (sample)) << what;
            ASSERT_LT (std::abs (sample), 4.0f) << what;
            energy += (double) sample * sample;
        }
        EXPECT_GT (energy, 1.0e-4) << what << ": no reverb on one side";
    }
}
} // namespace

TEST (MonoTrack, Vst3SilenceInGivesExactSilenceOut)
{
    const std::vector<float> silence ((size_t) (numBlocks * blockSize), 0.0f);
    for (const auto& settings : settingsToTry)
        expectExactSilence (renderVst3 (Set::mono(), silence, settings), settings.what);
}

// EXPECT_EQ on the vectors demands bit-identical output, not just similar levels.
TEST (MonoTrack, Vst3MonoInputSoundsLikeTheSameSignalOnBothStereoInputs)
{
    const auto signal = impulseSignal();
    for (const auto& settings : settingsToTry)
    {
        const auto mono = renderVst3 (Set::mono(), signal, settings);
        const auto stereo = renderVst3 (Set::stereo(), signal, settings);

        expectBoundedReverbOnBothSides (mono, settings.what);
        EXPECT_EQ (mono.left, stereo.left) << settings.what;
        EXPECT_EQ (mono.right, stereo.right) << settings.what;
    }
}

// There are three renders per setting. Silence with garbage in the outputs must come out exactly
// zero. The impulse must come out the same with garbage as with zeroed outputs.
TEST (MonoTrack, Lv2OutputBuffersContentNeverReachesTheOutput)
{
    const std::vector<float> silence ((size_t) (numBlocks * blockSize), 0.0f);
    const auto signal = impulseSignal();
    for (const auto& settings : settingsToTry)
    {
        expectExactSilence (renderLv2 (silence, settings, true), settings.what);

        const auto withGarbage = renderLv2 (signal, settings, true);
        const auto withSilence = renderLv2 (signal, settings, false);
        expectBoundedReverbOnBothSides (withGarbage, settings.what);
        EXPECT_EQ (withGarbage.left, withSilence.left) << settings.what;
        EXPECT_EQ (withGarbage.right, withSilence.right) << settings.what;
    }
}
