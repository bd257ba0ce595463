#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Ducks the wet signal while the dry signal is loud: a feed-forward 4:1 compressor with a 1 ms
// attack whose detector listens to the key (the dry input) and whose gain acts on the wet only.
class FocusDucker
{
public:
    struct Detector
    {
        float sampleRate = 44100.0f;
        float attackCoeff = 0.0f;
        float releaseCoeff = 0.0f;
        float envelope = 0.0f;
    };

    void prepare (const juce::dsp::ProcessSpec& spec);
    // Lets go of any ducking at once.
    void reset();
    void setParameters (float strengthPercent, float recoveryMs);
    void process (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& key);
    // Not ducking, and the detector has fallen below `level`: a key that stays below it changes
    // nothing. The gain's smoothing may settle a step short of unity, where it then stays.
    bool releasedBelow (float level) const;

private:
    static constexpr float smoothing = 0.995f;
    static constexpr float smoothingComplement = 1.0f - smoothing;

    float targetGainFor (float peak) const;
    // The smoothed gain of each sample of a stretch of the key; true if every one is 1.
    template <int keyChannels>
    bool computeGains (const float* const* key, int start, int count, float* gains);

    std::vector<Detector> detectors;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float thresholdGain = 1.0f;
    float ratio = 4.0f;
    float gain = 1.0f;

    friend class FocusDuckerProbe;
};
