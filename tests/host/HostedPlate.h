#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <string>

// One instance of a built plug-in bundle, driven the way its format's hosts drive it: values set
// by parameter ID in the parameter's own units, a rolling transport's tempo, and audio processed
// in place in blocks up to the size it was prepared for. What is set or told takes effect from
// the next block on.
class HostedPlate
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    // Null when the bundle does not load.
    static std::unique_ptr<HostedPlate> load (Format, double sampleRate, int maxBlockSize);

    virtual ~HostedPlate() = default;

    virtual void set (const std::string& id, float plainValue) = 0;
    virtual void loadProgram (int index) = 0;
    virtual void tellTempo (double bpm) = 0;
    virtual void process (juce::AudioBuffer<float>& block) = 0;

    // Plays `audio` through in blocks of `blockSize`, first calling `beforeBlock` with each
    // block's first sample; returns what came out.
    juce::AudioBuffer<float> play (juce::AudioBuffer<float> audio, int blockSize,
                                   const std::function<void (int start)>& beforeBlock = nullptr);
};

const char* nameOf (HostedPlate::Format);
