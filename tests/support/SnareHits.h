#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Snare-like hits as from a snare's track, the same on both sides: noise from -6 dBFS falling
// 30 dB over 30 ms, then cut, the first at 0.1 s and then every half second.
class SnareHits
{
public:
    static constexpr double firstHitSeconds = 0.1, hitEverySeconds = 0.5, hitSeconds = 0.03;

    explicit SnareHits (double sampleRate);

    int samplesIn (double seconds) const;

    // Where hit number `hit`, counted from 0, begins.
    int start (int hit) const;

    // `hits` hits followed by silence, `seconds` long in all.
    juce::AudioBuffer<float> play (int hits, double seconds) const;

    // The hit's last sample at or above `thresholdDb`: a gate's hold counts from there.
    int lastAbove (const juce::AudioBuffer<float>& audio, int hit, float thresholdDb) const;

private:
    double sampleRate;
};
