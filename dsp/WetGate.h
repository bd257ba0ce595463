#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The gated plate: the wet signal sounds while the key (the dry input) is above the threshold,
// stays open for the hold time after the key falls below it, then closes over the release time.
// A key above the threshold reopens it within a millisecond. Switched off, it opens over a few
// milliseconds and from then on leaves the wet signal untouched.
class WetGate
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Open, as though the key had just fallen below the threshold.
    void reset();
    void setParameters (bool enabled, float thresholdDb, float holdMs, float releaseMs);
    void process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key);
    // Closed and waiting for the key, or switched off and open: a key below the threshold changes
    // nothing.
    bool atRest() const { return enabled ? gain == 0.0f && holdRemaining == 0 : gain == 1.0f; }

private:
    void updateTimes();
    // The gain of each sample of a stretch of the key; true if every one is 1.
    bool computeGains (const float* const* key, int numKeyChannels, int start, int count, float* gains);

    double sampleRate = 44100.0;
    bool enabled = false;
    float thresholdDb = -40.0f, holdMs = 250.0f, releaseMs = 60.0f;
    float openThreshold = 0.01f, keepOpenThreshold = 0.01f;
    int holdSamples = 0;
    float attackStep = 1.0f, releaseStep = 1.0f, switchOffStep = 1.0f;

    float gain = 1.0f;
    // Samples left before the release starts; while above 0 the gate is open or opening.
    int holdRemaining = 0;
};
