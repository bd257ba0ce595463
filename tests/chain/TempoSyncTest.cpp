#include "HostBlocks.h"
#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// The pre-delay synced to a note: its length at the host's tempo, heard as the delay of the first
// early reflection, up to 2 s; a tempo change that glides the reflections over without a click;
// and a tempo that ramps or wavers followed in a few steps instead of a cross-fade every block.
namespace
{
// The host's transport as far as the plug-in reads it: a tempo the test sets.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead (double tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (bpm);
        return position;
    }

    double bpm;
};

// The index of each note value in the PreDelay Note choice.
enum Note
{
    note1_64,
    note1_32T,
    note1_32,
    note1_16T,
    note1_32D,
    note1_16,
    note1_8T,
    note1_16D,
    note1_8,
    note1_4T,
    note1_8D,
    note1_4,
    note1_2T,
    note1_4D,
    note1_2,
};

// Early reflections only, their taps at the nominal times, and every cut open, so that the wet
// signal of an impulse is its direct part and then, after the pre-delay, the first reflection.
const std::pair<const char*, float> reflectionsOnly[] = {
    { "mix", 100.0f },      { "lateLvl", 0.0f },     { "earlyLvl", 1.0f },
    { "roomSize", 100.0f }, { "eqLoCut", 20.0f },    { "eqHiCut", 20000.0f },
    { "inLoCut", 20.0f },   { "inHiCut", 20000.0f }, { "focusStrength", 0.0f },
};

// After the cut filters have glided from where preparing leaves them.
constexpr double impulseSeconds = 0.1;

// Samples from a left impulse to the first sound on the left after its direct part: the first
// sample louder than a tenth of the direct part's peak once that has died away, which the
// first reflection, about a quarter of it, is from its first sample on.
int firstReflectionAfter (const juce::AudioBuffer<float>& wet, int impulseAt)
{
    constexpr int directPart = 32;
    const auto direct = wet.getMagnitude (0, impulseAt, directPart);
    for (int i = impulseAt + directPart; i < wet.getNumSamples(); ++i)
        if (std::abs (wet.getSample (0, i)) > 0.1f * direct)
            return i - impulseAt;
    return -1;
}

// The delay of the first reflection of a left impulse, at this tempo, with these settings over
// the reflections-only ones, in blocks of blockSize.
int reflectionDelay (const std::vector<std::pair<const char*, float>>& settings, double tempo, double sampleRate,
                     int blockSize, double longestSeconds)
{
    SolvanePlateAudioProcessor processor;
    for (const auto& [id, value] : reflectionsOnly)
        setPlainValue (processor, id, value);
    for (const auto& [id, value] : settings)
        setPlainValue (processor, id, value);
    TempoPlayHead playHead (tempo);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto impulseAt = (int) (impulseSeconds * sampleRate);
    juce::AudioBuffer<float> audio (2, impulseAt + (int) ((longestSeconds + 0.05) * sampleRate));
    audio.clear();
    audio.setSample (0, impulseAt, 1.0f);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return firstReflectionAfter (audio, impulseAt);
}

} // namespace

// The reflection comes the note's length later than it does without a pre-delay, at any rate and
// block size; longer notes at slower tempos stop at 2 s, far beyond PreDelay's own 250 ms.
TEST (TempoSync, ThePreDelayIsTheNoteAtTheHostsTempo)
{
    struct Case
    {
        const char* note;
        Note index;
        double bpm;
        double expectedMs;
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = {
        { "1/16", note1_16, 120, 125, 48000, 256 },     { "1/64", note1_64, 240, 15.625, 48000, 64 },
        { "1/32D", note1_32D, 150, 75, 48000, 1 },      { "1/8T", note1_8T, 90, 222.222, 44100, 17 },
        { "1/2T", note1_2T, 999, 80.080, 96000, 4096 }, { "1/4D", note1_4D, 100, 900, 44100, 1000 },
        { "1/2", note1_2, 60, 2000, 48000, 512 },       { "1/2", note1_2, 40, 2000, 96000, 4096 },
        { "1/4", note1_4, 20, 2000, 44100, 333 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.bpm) + " BPM, " + juce::String (c.sampleRate)
                      + " Hz, blocks of " + juce::String (c.blockSize));
        const auto unDelayed = reflectionDelay ({ { "preDelay", 0.0f } }, c.bpm, c.sampleRate, c.blockSize, 0.1);
        const auto synced =
            reflectionDelay ({ { "preDelay", 0.0f }, { "preDelaySync", 1.0f }, { "preDelayNote", (float) c.index } },
                             c.bpm, c.sampleRate, c.blockSize, c.expectedMs / 1000.0 + 0.1);
        ASSERT_GT (unDelayed, 0) << "the reflection must be heard";
        EXPECT_NEAR (synced - unDelayed, c.expectedMs * c.sampleRate / 1000.0, 1.0);
    }
}

// A new tempo cross-fades the reflections from the old time to the new one. Over a held tone no
// sample around the change steps further from the last than twice as far as any does at the old
// tempo, or at the new one held from the start. At each pair of tempos the tone's reflections at
// the two times are well out of phase, so that a jump between them would click.
TEST (TempoSync, ATempoChangeOverAHeldToneDoesNotClick)
{
    constexpr double sampleRate = 48000.0;
    struct Case
    {
        Note note;
        double fromBpm, toBpm;
    };
    const Case cases[] = { { note1_8, 120, 90 }, { note1_8, 120, 190 }, { note1_4, 60, 140 }, { note1_16T, 180, 47 } };

    for (const auto& c : cases)
        for (const int blockSize : { 64, 256, 1024 })
        {
            SCOPED_TRACE (juce::String (c.fromBpm) + " to " + juce::String (c.toBpm) + " BPM, blocks of "
                          + juce::String (blockSize));
            const int length = (int) (2.5 * sampleRate), changeAt = (int) (2.0 * sampleRate) / blockSize * blockSize;
            const auto render = [&] (double bpmBeforeTheChange)
            {
                SolvanePlateAudioProcessor processor;
                setPlainValue (processor, "mix", 100.0f);
                setPlainValue (processor, "preDelaySync", 1.0f);
                setPlainValue (processor, "preDelayNote", (float) c.note);
                TempoPlayHead playHead (bpmBeforeTheChange);
                processor.setPlayHead (&playHead);
                processor.prepareToPlay (sampleRate, blockSize);

                return playInBlocks (processor, heldTone (sampleRate, length, 150.0), blockSize,
                                     [&] (int start)
                                     {
                                         if (start == changeAt)
                                             playHead.bpm = c.toBpm;
                                     });
            };
            const auto changed = render (c.fromBpm);
            const auto steady = render (c.toBpm);

            const auto aroundTheChange = [&] (const juce::AudioBuffer<float>& audio, int channel)
            { return largestStep (audio, channel, changeAt, changeAt + (int) (0.05 * sampleRate)); };
            for (const int channel : { 0, 1 })
            {
                const auto before = largestStep (changed, channel, changeAt - (int) (0.3 * sampleRate), changeAt);
                ASSERT_GT (before, 0.0f);
                EXPECT_LT (aroundTheChange (changed, channel),
                           2.0f * juce::jmax (before, aroundTheChange (steady, channel)))
                    << "channel " << channel;
            }
        }
}

// Every new time costs a cross-fade of the reflections, so the pre-delay takes a new tempo only
// once it is 2 % away from the one it is timed by, or has held still for a second. A slow ramp
// is then followed in a few steps, never more than 2 % behind; a host's jitter in the last decimal
// re-times nothing; and whichever way the tempo got there, once it holds still the pre-delay is
// the note's exact length at it.
TEST (TempoSync, AMovingTempoIsFollowedInAFewStepsAndEndsOnTheExactNote)
{
    constexpr double sampleRate = 48000.0;
    constexpr double quarterNote = 1.0;
    struct Case
    {
        const char* what;
        double seconds;                       // of movement, then 1.5 s at the last tempo
        std::function<double (double)> bpmAt; // seconds from the start
        int mostRetimings;
    };
    const Case cases[] = {
        { "a ramp from 120 to 132 BPM over 4 s", 4.0, [] (double t) { return 120.0 + 3.0 * t; }, 5 },
        { "a ramp from 140 down to 70 BPM over 8 s", 8.0, [] (double t) { return 140.0 - 8.75 * t; }, 36 },
        { "steps of 1 BPM every half second from 120 to 126", 3.0,
          [] (double t) { return 120.0 + std::floor (2.0 * t); }, 2 },
        { "jitter of 0.05 BPM every block around 120", 5.0,
          [] (double t) { return 120.0 + 0.05 * std::sin (997.0 * t); }, 1 },
        { "a jump from 120 to 90 BPM", 1.0, [] (double t) { return t < 0.5 ? 120.0 : 90.0; }, 1 },
    };

    for (const auto& c : cases)
        for (const int blockSize : { 64, 1024 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", blocks of " + juce::String (blockSize));
            PlateChain chain;
            chain.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
            PlateChainProbe probe (chain);
            PlateChainSettings settings;
            settings.preDelaySync = true;
            settings.preDelayBeats = (float) quarterNote;

            juce::AudioBuffer<float> silence (2, blockSize);
            std::optional<float> lastPreDelay;
            int retimings = 0;
            double bpm = 0.0;
            const auto end = (int) ((c.seconds + 1.5) * sampleRate);
            for (int start = 0; start < end; start += blockSize)
            {
                bpm = c.bpmAt (juce::jmin (c.seconds, start / sampleRate));
                settings.tempoBpm = bpm;
                silence.clear();
                chain.process (silence, settings);

                const auto preDelay = probe.engineSettings().preDelay;
                const auto exact = quarterNote * 60000.0 / bpm;
                ASSERT_LE (std::abs (preDelay / exact - 1.0), 0.0201) << "at " << start / sampleRate << " s";
                if (lastPreDelay && preDelay != *lastPreDelay)
                    ++retimings;
                lastPreDelay = preDelay;
            }
            EXPECT_LE (retimings, c.mostRetimings);
            EXPECT_FLOAT_EQ (*lastPreDelay, (float) (quarterNote * 60000.0 / bpm));
        }
}
