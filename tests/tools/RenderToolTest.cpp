#include "PlatePresets.h"
#include "PluginProcessor.h"
#include "fv3/earlyref_f.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct RunResult
{
    int exitCode;
    juce::String output;  // stdout and stderr together
};

RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { SOLVANE_RENDER_EXECUTABLE };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start " + command[0] };

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0;
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    if (file.hasFileExtension ("aiff"))
        return std::make_unique<juce::AiffAudioFormat>();
    if (file.hasFileExtension ("flac"))
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    auto format = formatFor (file);
    ASSERT_TRUE (file.deleteFile());  // a FileOutputStream appends to an existing file
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    Audio audio { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate };
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

float rms (const juce::AudioBuffer<float>& samples, double fromSeconds, double toSeconds, double sampleRate)
{
    const auto from = (int) (fromSeconds * sampleRate);
    const auto to = std::min ((int) (toSeconds * sampleRate), samples.getNumSamples());
    double sum = 0;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            sum += samples.getSample (channel, i) * samples.getSample (channel, i);
    return (float) std::sqrt (sum / std::max (1, (to - from) * samples.getNumChannels()));
}

// Deterministic noise without exact zeros, so that a sign lost on -0 or a rounding shows bit for bit.
juce::AudioBuffer<float> noise (int channels, int frames, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> samples (channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            samples.setSample (channel, i, (random.nextFloat() - 0.5f) * 0.8f + (random.nextBool() ? 1e-3f : -1e-3f));
    return samples;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("solvane-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

    // Half a second holding one full-scale click at impulseTime, on the left or on both sides.
    juce::File writeImpulse (const juce::String& name, double sampleRate, bool bothSides)
    {
        juce::AudioBuffer<float> samples (2, (int) (impulseFileSeconds * sampleRate));
        samples.clear();
        const auto at = (int) (impulseTime * sampleRate);
        samples.setSample (0, at, 1.0f);
        samples.setSample (1, at, bothSides ? 1.0f : 0.0f);
        const auto written = file (name);
        writeAudio (written, samples, sampleRate, 32);
        return written;
    }

    static constexpr double impulseTime = 0.1;
    static constexpr double impulseFileSeconds = 0.5;
    juce::File folder;
};

TEST_F (RenderToolTest, FirstEarlyReflectionArrivesWhereTheEngineDelaysIt)
{
    // Late level 0 leaves only the early reflections, and full room size puts the taps at their
    // nominal times; the preset comes first and the settings override it. Renders whose
    // pre-delays differ are identical up to the first pre-delayed tap of the shorter one, so the
    // first differing sample is that reflection's arrival, apart from the click's own direct part
    // and the cut filters' ringing.
    struct Case
    {
        double sampleRate;
        float preDelayMs;
        const char* preset;
    };
    for (const auto& c : { Case { 44100, 0, "0" }, Case { 48000, 40, "Dark Plate L" }, Case { 96000, 200, "Drum Plate M" } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, pre-delay " + juce::String (c.preDelayMs) + " ms, " + c.preset);
        const auto input = writeImpulse ("click.wav", c.sampleRate, false);

        const auto render = [&] (float preDelayMs, const juce::String& name)
        {
            const auto result = runRenderer ({ input.getFullPathName(), "-o", file (name).getFullPathName(), "--format",
                                               "float32", "--tail", "0.3", "--preset", c.preset, "--set", "lateLvl=0", "--set", "roomSize=100",
                                               "--set", "preDelay=" + juce::String (preDelayMs), "--set", "eqLoCut=20",
                                               "--set", "eqHiCut=20000" });
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return readAudio (file (name));
        };
        const auto wet = render (c.preDelayMs, "wet.wav");
        const auto later = render (c.preDelayMs + 10, "later.wav");
        ASSERT_EQ (wet.sampleRate, c.sampleRate);
        ASSERT_EQ (later.samples.getNumSamples(), wet.samples.getNumSamples());

        fv3::earlyref_f reflections;
        reflections.setSampleRate ((float) c.sampleRate);
        reflections.setPreDelay (c.preDelayMs);
        long firstTap = reflections.tapDelay (0, 0);
        for (int tap = 1; tap < fv3::earlyref_f::kTaps; ++tap)
            firstTap = std::min (firstTap, reflections.tapDelay (0, tap));
        const auto impulseAt = (int) (impulseTime * c.sampleRate);
        const auto expected = impulseAt + reflections.preDelaySamples() + firstTap;

        const auto* left = wet.samples.getReadPointer (0);
        const auto* end = left + wet.samples.getNumSamples();
        const auto arrival = std::mismatch (left, end, later.samples.getReadPointer (0)).first;
        ASSERT_NE (arrival, end);
        EXPECT_EQ (arrival - left, expected);

        // And it is a reflection, not a rounding difference: comparable to the direct part.
        const auto window = 16;
        EXPECT_GT (wet.samples.getMagnitude (0, (int) (arrival - left), window),
                   0.1f * wet.samples.getMagnitude (0, impulseAt, window));
    }
}

TEST_F (RenderToolTest, ImpulseRingsOutOverTheTailItIsGiven)
{
    constexpr double sampleRate = 48000;
    const auto input = writeImpulse ("click.wav", sampleRate, true);
    const auto render = [&] (const juce::StringArray& extra)
    {
        const auto output = file ("click-wet.wav");
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32" };
        arguments.addArray (extra);
        const auto result = runRenderer (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (output).samples;
    };
    const auto lengthFor = [] (double tailSeconds) { return (impulseFileSeconds + tailSeconds) * sampleRate; };

    // By default the whole tail the plug-in reports for its preset follows the input.
    const auto reportedTail = SolvanePlateAudioProcessor().getTailLengthSeconds();
    const auto full = render ({});
    EXPECT_GE (full.getNumSamples(), lengthFor (reportedTail));
    EXPECT_LT (full.getNumSamples(), lengthFor (reportedTail) + 1);

    // Well after the early reflections the plate still sounds, and by the end of that tail it has
    // died away by more than 60 dB.
    const auto plate = rms (full, impulseTime + 0.3, impulseTime + 0.5, sampleRate);
    const auto end = full.getNumSamples() / sampleRate;
    EXPECT_GT (plate, 1e-4f);
    EXPECT_LT (rms (full, end - 0.1, end, sampleRate), 1e-3f * plate);

    const auto shortened = render ({ "--tail", "0.75" });
    EXPECT_GE (shortened.getNumSamples(), lengthFor (0.75));
    EXPECT_LT (shortened.getNumSamples(), lengthFor (0.75) + 1);
}

TEST_F (RenderToolTest, MixAtZeroReturnsTheInputBitForBit)
{
    constexpr double sampleRate = 44100;
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " input channels");
        const auto dry = noise (channels, 30000, channels);
        const auto input = file ("dry.wav");
        writeAudio (input, dry, sampleRate, 32);
        const auto output = file ("out.wav");

        const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32",
                                           "--preset", "Bright Plate L", "--set", "mix=0", "--block", "333" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto rendered = readAudio (output);
        ASSERT_EQ (rendered.samples.getNumChannels(), 2);
        ASSERT_GT (rendered.samples.getNumSamples(), dry.getNumSamples());

        int mismatches = 0;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto source = std::min (channel, channels - 1);
            for (int i = 0; i < rendered.samples.getNumSamples(); ++i)
            {
                const auto expected = i < dry.getNumSamples() ? dry.getSample (source, i) : 0.0f;
                mismatches += sameBits (rendered.samples.getSample (channel, i), expected) ? 0 : 1;
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (RenderToolTest, InputFormatsAndRepeatedRendersGiveIdenticalFiles)
{
    // The same 24-bit samples stored as WAV, AIFF and FLAC must render to the same bytes, and
    // rendering twice must too: nothing in the output depends on time, randomness or the container.
    const auto dry = noise (2, 20000, 7);
    const auto reference = file ("reference.wav");
    writeAudio (file ("in.wav"), dry, 48000, 24);
    ASSERT_EQ (runRenderer ({ file ("in.wav").getFullPathName(), "-o", reference.getFullPathName() }).exitCode, 0);

    for (const juce::String input : { "in.wav", "in.aiff", "in.flac" })
    {
        SCOPED_TRACE (input);
        if (! file (input).existsAsFile())
            writeAudio (file (input), dry, 48000, 24);
        const auto output = file ("again.wav");
        const auto result = runRenderer ({ file (input).getFullPathName(), "-o", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (output.hasIdenticalContentTo (reference));
    }
}

TEST_F (RenderToolTest, PresetByNameAndByIndexAgree)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (2, 20000, 3), 48000, 24);
    const auto render = [&] (const juce::String& name, const juce::StringArray& extra)
    {
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", file (name).getFullPathName() };
        arguments.addArray (extra);
        const auto result = runRenderer (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return file (name);
    };

    const auto defaultPreset = render ("default.wav", {});
    for (const int index : { 5, 19, 26 })
    {
        const juce::String name = PlatePresets::all()[(size_t) index].name;
        SCOPED_TRACE (name);
        const auto byName = render ("name.wav", { "--preset", name.toLowerCase() });
        const auto byIndex = render ("index.wav", { "--preset", juce::String (index) });
        EXPECT_TRUE (byName.hasIdenticalContentTo (byIndex));
        EXPECT_FALSE (byName.hasIdenticalContentTo (defaultPreset));
    }
}

TEST_F (RenderToolTest, ErrorsExitNonZeroWithOneLineAndLeaveNoFiles)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 4000, 5), 44100, 24);
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (input.createSymbolicLink (file ("linked.wav"), true));
    juce::MemoryBlock inputBytes;
    ASSERT_TRUE (input.loadFileAsData (inputBytes));
    const auto existing = folderContents();

    const auto in = input.getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), "-o", out }, "no such file" },
        { { file ("notes.wav").getFullPathName(), "-o", out }, "not a readable WAV, AIFF or FLAC file" },
        { { in, "-o", out, "--preset", "Cathedral" }, "unknown preset 'Cathedral'; the presets are Classic Plate S," },
        { { in, "-o", out, "--preset", "27" }, "unknown preset '27'" },
        { { in, "-o", out, "--set", "size=50" }, "unknown parameter ID 'size'; the IDs are verbAlgo, focusStrength," },
        { { in, "-o", out, "--set", "decay=long" }, "decay=long: the value is not a number" },
        { { in, "-o", out, "--set", "mix=101" }, "mix=101 is out of range: mix takes 0 to 100 %" },
        { { in, "-o", out, "--set", "verbAlgo=2.5" }, "verbAlgo=2.5 is out of range" },
        { { in, "-o", in }, "is the same file as the input" },
        { { in, "-o", folder.getFullPathName() + "/sub/../in.wav" }, "is the same file as the input" },
        { { in, "-o", file ("linked.wav").getFullPathName() }, "is the same file as the input" },
        { { in, "-o", file ("no-such-folder/out.wav").getFullPathName() }, "the folder does not exist" },
        { { in, "--block", "0" }, "--block expects a whole number" },
        { { in, "--format", "int16" }, "--format expects int24 or float32" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runRenderer (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
        EXPECT_EQ (folderContents(), existing);
    }

    juce::MemoryBlock afterwards;
    ASSERT_TRUE (input.loadFileAsData (afterwards));
    EXPECT_EQ (afterwards, inputBytes);
}

TEST_F (RenderToolTest, ListShowsEveryPresetAndParameter)
{
    const auto result = runRenderer ({ "--list" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto& preset : PlatePresets::all())
        EXPECT_TRUE (result.output.contains (preset.name)) << preset.name;

    SolvanePlateAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_TRUE (result.output.contains ("\n  " + ranged->getParameterID() + " ")) << ranged->getParameterID();
    }
}

TEST_F (RenderToolTest, DemoWritesDryAndWetFiles)
{
    const auto demoFolder = file ("demo");
    const auto result = runRenderer ({ "--output-dir", demoFolder.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto dryFile = demoFolder.getChildFile ("solvane-demo-dry.wav");
    const auto wetFile = demoFolder.getChildFile ("solvane-demo-wet.wav");
    EXPECT_TRUE (result.output.contains (dryFile.getFullPathName()));
    EXPECT_TRUE (result.output.contains (wetFile.getFullPathName()));

    const auto dry = readAudio (dryFile);
    const auto wet = readAudio (wetFile);
    ASSERT_EQ (dry.samples.getNumChannels(), 2);
    ASSERT_EQ (wet.samples.getNumChannels(), 2);

    // A few seconds of material that is not silent or clipped, and a reverb that outlasts it.
    const auto drySeconds = dry.samples.getNumSamples() / dry.sampleRate;
    EXPECT_GE (drySeconds, 2.0);
    EXPECT_LE (drySeconds, 10.0);
    const auto peak = dry.samples.getMagnitude (0, dry.samples.getNumSamples());
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 1.0f);
    EXPECT_GT (wet.samples.getNumSamples(), dry.samples.getNumSamples());
    EXPECT_GT (rms (wet.samples, drySeconds, drySeconds + 0.2, wet.sampleRate), 1e-4f);
}
} // namespace
