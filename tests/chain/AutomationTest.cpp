#include "ParameterAccess.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// Every continuous control moved the way a mix engineer automates it, a sweep across its whole range
// in a second and a jump of half its range, over a decaying tail and over held tones, at short,
// usual and long blocks. Each channel of the moved render is judged against renders that hold the
// control still along the move: no sample steps further from the last than twice as far as any of
// theirs does, no 2 ms frame above 10 kHz is more than 6 dB louder than the loudest of theirs, and
// the first samples of the blocks curve no more than twice as much as any of theirs do there, which
// a control that steps once per block would make them. Steps and curves are measured against the
// sound around them.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int length = (int) (2.0 * sampleRate);
constexpr int burstEnd = (int) (0.5 * sampleRate);
constexpr int moveStart = (int) (0.8 * sampleRate);
constexpr int moveEnd = (int) (1.8 * sampleRate);
constexpr int judgedEnd = length;
constexpr int frameLength = (int) (0.002 * sampleRate);

enum class Source
{
    tail,
    tone150,
    tone1k,
};

enum class Move
{
    sweep, // from the bottom of the range to the top, in a straight line over a second
    jump,  // from a quarter of the range to three quarters, at once
};

struct Case
{
    const ParameterSpec& spec;
    Move move;
    Source source;
    int blockSize;

    float from() const { return spec.minimum + (move == Move::sweep ? 0.0f : 0.25f) * range(); }
    float to() const { return spec.minimum + (move == Move::sweep ? 1.0f : 0.75f) * range(); }
    float range() const { return spec.maximum - spec.minimum; }

    float valueAt (int sample, float start, float end) const
    {
        if (move == Move::jump)
            return sample < (moveStart + moveEnd) / 2 ? start : end;
        const auto progress = juce::jlimit (0.0f, 1.0f, (float) (sample - moveStart) / (float) (moveEnd - moveStart));
        return start + (end - start) * progress;
    }

    std::string name() const
    {
        std::ostringstream text;
        text << spec.id << (move == Move::sweep ? " swept" : " jumping") << " over "
             << (source == Source::tail      ? "a tail"
                 : source == Source::tone150 ? "a 150 Hz tone"
                                             : "a 1 kHz tone")
             << ", blocks of " << blockSize;
        return text.str();
    }
};

// The held tones play at -18 dBFS into the plate, less whatever the control's move adds to the
// input's gain, so that the wet sound stays under its ceiling: at -6 dBFS a held tone already
// reaches it at the default settings, and a Space Size sweep swells a -12 dBFS tone into it for
// moments as the plate's modes slide across the tone. Bent at the ceiling, a tone changes its
// shape from one setting to the next, moved or held, which is no fault of the move.
float toneLevel (const Case& c)
{
    PlateChainSettings highest;
    c.spec.route (highest, c.to());
    return 0.125f / std::max (1.0f, highest.inputGain);
}

juce::AudioBuffer<float> input (const Case& c)
{
    const auto source = c.source;
    const auto level = toneLevel (c);
    auto audio = stereoNoise (length, 0.25f, 17);
    const auto hz = source == Source::tone150 ? 150.0 : 1000.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            if (source == Source::tail)
            {
                if (i >= burstEnd)
                    audio.setSample (channel, i, 0.0f);
            }
            else
            {
                audio.setSample (channel, i,
                                 level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
            }
    return audio;
}

// The default preset at MIX 100, the control at `start` until the move and at `end` after it.
juce::AudioBuffer<float> render (const Case& c, float start, float end)
{
    SolvanePlateAudioProcessor processor;
    if (std::string (c.spec.id) != "mix")
        setPlainValue (processor, "mix", 100.0f);
    setPlainValue (processor, c.spec.id, start);
    processor.prepareToPlay (sampleRate, c.blockSize);

    auto audio = input (c);
    juce::MidiBuffer midi;
    for (int first = 0; first < length; first += c.blockSize)
    {
        setPlainValue (processor, c.spec.id, c.valueAt (first, start, end));
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, first,
                                        juce::jmin (c.blockSize, length - first));
        processor.processBlock (block, midi);
    }
    return audio;
}

// The signal's peak within 2.5 ms either side of sample i.
float peakAround (const float* x, int i)
{
    constexpr int reach = (int) (0.0025 * sampleRate);
    float peak = 0.0f;
    for (int j = std::max (0, i - reach); j < std::min (judgedEnd, i + reach); ++j)
        peak = std::max (peak, std::abs (x[j]));
    return peak;
}

// Stretches quieter than -90 dBFS are left out of the measures taken against the sound around.
constexpr float quietestPeak = 3.0e-5f;

// The steepest step from one sample to the next, against the sound around it: a click steps far
// beyond what its surroundings do, while a level that moves (the reverb building up after IN is
// raised, a side that cancels less for a moment) moves its steps along with it.
float steepestStep (const float* x)
{
    float steepest = 0.0f;
    for (int i = moveStart; i < judgedEnd; ++i)
        if (const auto peak = peakAround (x, i); peak > quietestPeak)
            steepest = std::max (steepest, std::abs (x[i] - x[i - 1]) / peak);
    return steepest;
}

// The energy above 10 kHz of each 2 ms frame from the move's start, in dB.
std::vector<double> highFrames (const float* x)
{
    using Filter = juce::dsp::IIR::Filter<double>;
    Filter first (juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 10000.0, 0.5412));
    Filter second (juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 10000.0, 1.3066));
    std::vector<double> frames;
    double energy = 0.0;
    for (int i = 0; i < judgedEnd; ++i)
    {
        const auto y = second.processSample (first.processSample ((double) x[i]));
        if (i < moveStart)
            continue;
        energy += y * y;
        if ((i - moveStart + 1) % frameLength == 0)
        {
            frames.push_back (10.0 * std::log10 (energy / frameLength + 1.0e-30));
            energy = 0.0;
        }
    }
    return frames;
}

// Mean absolute second difference at the first sample of each block, against the sound around it.
double curvatureAtBlockEdges (const float* x, int blockSize)
{
    double sum = 0.0;
    int edges = 0;
    for (int i = (moveStart / blockSize + 1) * blockSize; i < judgedEnd - 1; i += blockSize)
    {
        if (const auto peak = peakAround (x, i); peak > quietestPeak)
        {
            sum += std::abs ((double) x[i + 1] - 2.0 * x[i] + x[i - 1]) / peak;
            ++edges;
        }
    }
    return edges > 0 ? sum / edges : 0.0;
}

// The values the control is held still at for reference: both ends of the move, and for a sweep
// the points between, since a setting midway may make a held tone louder than either end does
// (a pre-delay's comb with the dry sound, for one).
std::vector<float> stillValues (const Case& c)
{
    if (c.move == Move::jump)
        return { c.from(), c.to() };
    std::vector<float> values;
    for (const auto fraction : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        values.push_back (c.from() + fraction * (c.to() - c.from()));
    return values;
}

// What the moved render does that none of the still ones does, channel by channel; empty when
// nothing.
std::string judge (const Case& c)
{
    const auto moved = render (c, c.from(), c.to());
    std::vector<juce::AudioBuffer<float>> still;
    for (const auto value : stillValues (c))
        still.push_back (render (c, value, value));

    // Frames this quiet, some 72 dB under the tones, are inaudible however they compare.
    constexpr double inaudibleDb = -90.0;
    std::ostringstream faults;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* m = moved.getReadPointer (channel);

        float stillStep = 0.0f;
        double stillCurvature = 0.0;
        std::vector<double> stillFrames;
        for (const auto& reference : still)
        {
            const auto* r = reference.getReadPointer (channel);
            stillStep = std::max (stillStep, steepestStep (r));
            stillCurvature = std::max (stillCurvature, curvatureAtBlockEdges (r, c.blockSize));
            const auto frames = highFrames (r);
            stillFrames.resize (frames.size(), -300.0);
            for (size_t f = 0; f < frames.size(); ++f)
                stillFrames[f] = std::max (stillFrames[f], frames[f]);
        }

        const auto movedStep = steepestStep (m);
        if (movedStep > 2.0f * stillStep)
            faults << "channel " << channel << ": a step of " << movedStep / stillStep
                   << "x the still renders' steepest\n";

        const auto movedFrames = highFrames (m);
        for (size_t f = 0; f < movedFrames.size(); ++f)
        {
            if (movedFrames[f] > inaudibleDb && movedFrames[f] > stillFrames[f] + 6.0)
            {
                faults << "channel " << channel << ": above 10 kHz, " << movedFrames[f] - stillFrames[f]
                       << " dB over the still renders, at " << movedFrames[f] << " dBFS, "
                       << (moveStart + (int) f * frameLength) / sampleRate << " s in\n";
                break;
            }
        }

        const auto movedCurvature = curvatureAtBlockEdges (m, c.blockSize);
        if (movedCurvature > 2.0 * stillCurvature)
            faults << "channel " << channel << ": block edges curve " << movedCurvature / stillCurvature
                   << "x as much as the still renders'\n";
    }
    return faults.str();
}
} // namespace

TEST (Automation, EveryContinuousControlMovesCleanlyOverTailsAndHeldTones)
{
    for (const auto& spec : ParameterTable::all())
    {
        if (spec.kind != ParameterKind::continuous || spec.meta)
            continue;
        for (const auto move : { Move::sweep, Move::jump })
            for (const auto source : { Source::tail, Source::tone150, Source::tone1k })
                for (const int blockSize : { 64, 256, 1024 })
                {
                    const Case c { spec, move, source, blockSize };
                    EXPECT_EQ (judge (c), "") << c.name();
                }
    }
}
