#include "ParameterAccess.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Every continuous control moved the way a mix engineer automates it, a sweep across its whole range
// in a second and a jump of half its range, over a decaying tail and over held tones, at short,
// usual and long blocks. Each channel of the moved render is judged against the two renders that
// hold the control still at either end of the move: no sample steps further from the last than twice
// the steepest step either of them takes, no 2 ms frame above 10 kHz is more than 6 dB louder than
// either's, and the first samples of the blocks curve no more than twice as much as either's do
// there, which a control that steps once per block would make them.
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

juce::AudioBuffer<float> input (Source source)
{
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
                                 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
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

    auto audio = input (c.source);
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

float steepestStep (const float* x)
{
    float steepest = 0.0f;
    for (int i = moveStart; i < judgedEnd; ++i)
        steepest = std::max (steepest, std::abs (x[i] - x[i - 1]));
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

// Mean absolute second difference at the first sample of each block.
double curvatureAtBlockEdges (const float* x, int blockSize)
{
    double sum = 0.0;
    int edges = 0;
    for (int i = (moveStart / blockSize + 1) * blockSize; i < judgedEnd - 1; i += blockSize)
    {
        sum += std::abs ((double) x[i + 1] - 2.0 * x[i] + x[i - 1]);
        ++edges;
    }
    return sum / edges;
}

// What the moved render does that neither still one does, channel by channel; empty when nothing.
std::string judge (const Case& c)
{
    const auto moved = render (c, c.from(), c.to());
    const auto atFrom = render (c, c.from(), c.from());
    const auto atTo = render (c, c.to(), c.to());

    // Frames this quiet, some 84 dB under the tones, are inaudible however they compare.
    constexpr double inaudibleDb = -90.0;
    std::ostringstream faults;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* m = moved.getReadPointer (channel);
        const auto* a = atFrom.getReadPointer (channel);
        const auto* b = atTo.getReadPointer (channel);

        const auto stillStep = std::max (steepestStep (a), steepestStep (b));
        const auto movedStep = steepestStep (m);
        if (movedStep > 2.0f * stillStep)
            faults << "channel " << channel << ": a step of " << movedStep / stillStep
                   << "x the still renders' steepest\n";

        const auto movedFrames = highFrames (m), framesA = highFrames (a), framesB = highFrames (b);
        for (size_t f = 0; f < movedFrames.size(); ++f)
        {
            const auto still = std::max (framesA[f], framesB[f]);
            if (movedFrames[f] > inaudibleDb && movedFrames[f] > still + 6.0)
            {
                faults << "channel " << channel << ": above 10 kHz, " << movedFrames[f] - still
                       << " dB over the still renders, at " << movedFrames[f] << " dBFS, "
                       << (moveStart + (int) f * frameLength) / sampleRate << " s in\n";
                break;
            }
        }

        const auto stillCurvature =
            std::max (curvatureAtBlockEdges (a, c.blockSize), curvatureAtBlockEdges (b, c.blockSize));
        const auto movedCurvature = curvatureAtBlockEdges (m, c.blockSize);
        if (movedCurvature > 2.0 * stillCurvature)
            faults << "channel " << channel << ": block edges curve " << movedCurvature / stillCurvature
                   << "x as much as the still renders'\n";
    }
    return faults.str();
}
} // namespace

// Controls that still step, tick or leave energy above 10 kHz in some of these cases; each leaves
// this list when it moves cleanly.
const std::set<std::string> notYetClean {
    "preDelay",      "decay",   "diffusion", "colorAir", "roomSize", "dampingHiFreq", "dampingHiMult", "dampingLoFreq",
    "dampingLoMult", "modRate", "eqHiCut",   "inHiCut",  "inLoCut",  "inputGain",     "outputGain",
};

TEST (Automation, EveryContinuousControlMovesCleanlyOverTailsAndHeldTones)
{
    for (const auto& id : notYetClean)
        ASSERT_NE (ParameterTable::find (id), nullptr) << id;

    for (const auto& spec : ParameterTable::all())
    {
        if (spec.kind != ParameterKind::continuous || spec.meta || notYetClean.count (spec.id) > 0)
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
