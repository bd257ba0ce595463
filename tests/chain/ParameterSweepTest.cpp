#include "ParameterAccess.h"
#include "StereoNoise.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// A parameter swept across a running reverb moves the sound from one setting's to the other's and
// adds nothing of its own: no band of the swept output is louder than the same band of either
// unswept one, unless it lies too far under the whole to be heard, and its level stays between
// theirs. Delay lengths that jump block by block break this first above 4 kHz.
//
// A plate whose size glides carries its ringing along: every mode's frequency scales with the
// inverse of the lengths, so a shrinking plate's tail rises in pitch by the ratio of the sizes, and a
// growing one's falls. Over a tail, the swept sound is therefore compared with the first setting's
// tail transposed by that ratio, as well as with the second setting's.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int fftOrder = 13;
constexpr int windowSize = 1 << fftOrder;

constexpr int noiseEnd = (int) (0.5 * sampleRate);
constexpr int sweepStart = (int) (0.6 * sampleRate);
constexpr int sweepEnd = (int) (1.6 * sampleRate);

constexpr std::array<double, 5> bandEdgesHz { 0.0, 1000.0, 4000.0, 10000.0, 24000.0 };
constexpr int numBands = (int) bandEdgesHz.size() - 1;
using BandEnergies = std::array<double, numBands + 1>; // the bands, then their sum
using Spectrum = std::vector<double>;                  // power per bin, both channels summed

enum class Input
{
    tail, // a noise burst that has ended before the sweep starts
    tone, // a low tone throughout, heard through the early reflections alone, where any step stands out
};

struct Sweep
{
    const char* parameterId;
    float from, to;
    Input input;
};

double decibels (double energy)
{
    return 10.0 * std::log10 (energy + 1e-30);
}
// The input a sweep runs over, and the value the parameter has at each block: `from` up to the
// sweep, a straight line during it, `to` after it.
juce::AudioBuffer<float> render (const Sweep& sweep, float from, float to)
{
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "mix", 100.0f);
    if (sweep.input == Input::tone)
        setPlainValue (processor, "lateLvl", 0.0f);
    setPlainValue (processor, sweep.parameterId, from);
    processor.prepareToPlay (sampleRate, blockSize);

    auto audio = stereoNoise (sweepEnd + windowSize, 0.25f, 7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (sweep.input == Input::tone)
                audio.setSample (
                    channel, i,
                    0.5f * std::sin (juce::MathConstants<float>::twoPi * 150.0f * (float) i / (float) sampleRate));
            else if (i >= noiseEnd)
                audio.setSample (channel, i, 0.0f);

    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto progress = juce::jlimit (0.0f, 1.0f, (float) (start - sweepStart) / (float) (sweepEnd - sweepStart));
        setPlainValue (processor, sweep.parameterId, from + (to - from) * progress);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return audio;
}

// Power per bin of the Hann-windowed stretch starting at `start`, both channels summed.
Spectrum spectrum (const juce::AudioBuffer<float>& audio, int start)
{
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> hann ((size_t) windowSize, juce::dsp::WindowingFunction<float>::hann, false);
    Spectrum power ((size_t) windowSize / 2 + 1, 0.0);
    for (int channel = 0; channel < 2; ++channel)
    {
        std::vector<float> data ((size_t) (2 * windowSize), 0.0f);
        std::copy_n (audio.getReadPointer (channel, start), windowSize, data.begin());
        hann.multiplyWithWindowingTable (data.data(), (size_t) windowSize);
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (size_t bin = 1; bin < power.size(); ++bin)
            power[bin] += (double) data[bin] * data[bin];
    }
    return power;
}

// Energy per band of `power` after transposing it by `factor` (1 leaves it as it is).
BandEnergies bandEnergies (const Spectrum& power, double factor = 1.0)
{
    BandEnergies energies {};
    for (size_t bin = 1; bin < power.size(); ++bin)
    {
        const auto hz = factor * (double) bin * sampleRate / windowSize;
        for (int band = 0; band < numBands; ++band)
            if (hz >= bandEdgesHz[(size_t) band] && hz < bandEdgesHz[(size_t) band + 1])
                energies[(size_t) band] += power[bin];
        energies[numBands] += power[bin];
    }
    return energies;
}

// How far the plate's lengths have scaled at `sample`, the way Space Size sets them.
double plateScale (const Sweep& sweep, int sample)
{
    const auto progress = juce::jlimit (0.0, 1.0, (double) (sample - sweepStart) / (sweepEnd - sweepStart));
    const auto size = sweep.from + (sweep.to - sweep.from) * progress;
    const auto from = std::strcmp (sweep.parameterId, "roomSize") == 0 ? sweep.from : 50.0;
    const auto now = std::strcmp (sweep.parameterId, "roomSize") == 0 ? size : 50.0;
    return (now * 0.0094 + 0.05) / (from * 0.0094 + 0.05);
}

} // namespace

TEST (ParameterSweep, AddsNoEnergyOfItsOwnInAnyBand)
{
    const Sweep sweeps[] = {
        { "decay", 1.0f, 3.0f, Input::tail },      { "roomSize", 20.0f, 80.0f, Input::tail },
        { "roomSize", 80.0f, 20.0f, Input::tail }, { "roomSize", 0.0f, 100.0f, Input::tail },
        { "roomSize", 20.0f, 80.0f, Input::tone }, { "roomSize", 80.0f, 20.0f, Input::tone },
    };
    // Two stretches of one reverb tail differ by about this much band by band; below 1 kHz a window
    // holds few of the plate's modes, and the first milliseconds of the burst alone move that band
    // by 0.2 dB.
    constexpr double bandToleranceDb = 1.5;
    constexpr double lowestBandToleranceDb = 2.0;
    constexpr double levelToleranceDb = 1.0;
    // A band this far under the whole window is inaudible however it moves.
    constexpr double inaudibleDb = 60.0;

    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (juce::String (sweep.parameterId) + " " + juce::String (sweep.from) + " to "
                      + juce::String (sweep.to) + (sweep.input == Input::tail ? " over a tail" : " over a tone"));
        const auto swept = render (sweep, sweep.from, sweep.to);
        const auto atFrom = render (sweep, sweep.from, sweep.from);
        const auto atTo = render (sweep, sweep.to, sweep.to);

        // Below 1 kHz a tone's ringing moves about with every transposition the sweep has passed
        // through; only the bands above it tell a click.
        const int firstBand = sweep.input == Input::tail ? 0 : 1;
        BandEnergies sweptTotal {}, fromTotal {}, toTotal {};
        for (int start = sweepStart; start + windowSize <= sweepEnd; start += windowSize / 2)
        {
            const auto transposition =
                sweep.input == Input::tail ? 1.0 / plateScale (sweep, start + windowSize / 2) : 1.0;
            const auto s = bandEnergies (spectrum (swept, start));
            const auto a = bandEnergies (spectrum (atFrom, start), transposition);
            const auto b = bandEnergies (spectrum (atTo, start));
            for (int band = firstBand; band < numBands; ++band)
            {
                const auto sweptDb = decibels (s[(size_t) band]);
                if (sweptDb < decibels (s[numBands]) - inaudibleDb)
                    continue;
                const auto tolerance = band == 0 ? lowestBandToleranceDb : bandToleranceDb;
                EXPECT_LE (sweptDb, decibels (juce::jmax (a[(size_t) band], b[(size_t) band])) + tolerance)
                    << "band from " << bandEdgesHz[(size_t) band] << " Hz, window at " << start / sampleRate << " s";
            }
            sweptTotal[numBands] += s[numBands];
            fromTotal[numBands] += a[numBands];
            toTotal[numBands] += b[numBands];
        }

        if (sweep.input == Input::tail)
        {
            const auto levelDb = decibels (sweptTotal[numBands]);
            const auto fromDb = decibels (fromTotal[numBands]), toDb = decibels (toTotal[numBands]);
            EXPECT_LE (levelDb, juce::jmax (fromDb, toDb) + levelToleranceDb);
            EXPECT_GE (levelDb, juce::jmin (fromDb, toDb) - levelToleranceDb);
        }
    }
}
