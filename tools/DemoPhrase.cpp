#include "DemoPhrase.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double eighth = 0.3;    // seconds, 100 beats per minute
constexpr float peakLevel = 0.5f; // -6 dBFS leaves the reverb headroom

struct Note
{
    double start;     // in eighths
    double frequency; // Hz
    float pan;        // -1 left … 1 right
};

// A minor pentatonic line that climbs and falls back.
constexpr Note melody[] = {
    { 0, 440.00, -0.4f }, { 1, 523.25, 0.4f }, { 2, 659.26, -0.3f }, { 3, 783.99, 0.3f },
    { 4, 880.00, 0.0f },  { 6, 783.99, 0.4f }, { 7, 659.26, -0.4f }, { 8, 587.33, 0.2f },
};
constexpr double kicks[] = { 0, 4 };
constexpr double snaps[] = { 2, 6 };
constexpr double chord[] = { 220.00, 261.63, 329.63 }; // A minor
constexpr double chordStart = 8 * eighth;
constexpr double chordEnd = 11 * eighth;

void addSample (juce::AudioBuffer<float>& out, int index, float value, float pan)
{
    if (index < 0 || index >= out.getNumSamples())
        return;
    // Constant-power pan.
    const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    out.addSample (0, index, value * std::cos (angle));
    out.addSample (1, index, value * std::sin (angle));
}

// A marimba-like bar: the fundamental and the bar's inharmonic partials, each with its own decay.
void addMallet (juce::AudioBuffer<float>& out, const Note& note)
{
    constexpr double partials[][3] = { { 1.0, 1.0, 0.7 },
                                       { 3.93, 0.22, 0.15 },
                                       { 9.2, 0.06, 0.04 } }; // ratio, level, decay (s)
    const auto first = (int) (note.start * eighth * DemoPhrase::sampleRate);
    const auto length = (int) (1.5 * DemoPhrase::sampleRate);

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / DemoPhrase::sampleRate;
        const auto attack = std::min (1.0, t / 0.002);
        double value = 0;
        for (const auto& [ratio, level, decay] : partials)
            value += level * std::exp (-t / decay) * std::sin (twoPi * note.frequency * ratio * t);
        addSample (out, first + i, (float) (0.35 * attack * value), note.pan);
    }
}

// A soft kick: a sine gliding down an octave under a short decay.
void addKick (juce::AudioBuffer<float>& out, double start)
{
    const auto first = (int) (start * eighth * DemoPhrase::sampleRate);
    double phase = 0;
    for (int i = 0; i < (int) (0.5 * DemoPhrase::sampleRate); ++i)
    {
        const auto t = i / DemoPhrase::sampleRate;
        const auto frequency = 55.0 + 55.0 * std::exp (-t / 0.04);
        phase += twoPi * frequency / DemoPhrase::sampleRate;
        addSample (out, first + i, (float) (0.7 * std::exp (-t / 0.12) * std::sin (phase)), 0.0f);
    }
}

// A finger snap: a burst of high-passed noise.
void addSnap (juce::AudioBuffer<float>& out, double start, juce::Random& random)
{
    const auto first = (int) (start * eighth * DemoPhrase::sampleRate);
    float previous = 0;
    for (int i = 0; i < (int) (0.2 * DemoPhrase::sampleRate); ++i)
    {
        const auto t = i / DemoPhrase::sampleRate;
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto highPassed = noise - previous;
        previous = noise;
        addSample (out, first + i, (float) (0.25 * std::exp (-t / 0.025)) * highPassed, 0.1f);
    }
}

// The held chord, slightly detuned between the sides for width, with a quick release.
void addChord (juce::AudioBuffer<float>& out)
{
    const auto first = (int) (chordStart * DemoPhrase::sampleRate);
    const auto length = (int) ((chordEnd - chordStart) * DemoPhrase::sampleRate);
    const auto release = 0.12;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / DemoPhrase::sampleRate;
        const auto envelope = std::min ({ 1.0, t / 0.15, (chordEnd - chordStart - t) / release });
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto detune = channel == 0 ? 1.0 : 1.0015;
            double value = 0;
            for (const auto frequency : chord)
                for (int harmonic = 1; harmonic <= 3; ++harmonic)
                    value += std::sin (twoPi * frequency * detune * harmonic * t) / (harmonic * harmonic);
            out.addSample (channel, first + i, (float) (0.09 * envelope * value));
        }
    }
}
} // namespace

juce::AudioBuffer<float> DemoPhrase::create()
{
    juce::AudioBuffer<float> phrase (2, (int) (lengthSeconds * sampleRate));
    phrase.clear();

    // A fixed seed: every demo is the same file.
    juce::Random random (0x5017);
    for (const auto& note : melody)
        addMallet (phrase, note);
    for (const auto start : kicks)
        addKick (phrase, start);
    for (const auto start : snaps)
        addSnap (phrase, start, random);
    addChord (phrase);

    if (const auto peak = phrase.getMagnitude (0, phrase.getNumSamples()); peak > 0.0f)
        phrase.applyGain (peakLevel / peak);
    return phrase;
}
