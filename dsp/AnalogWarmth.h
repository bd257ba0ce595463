#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

// The "warmth" of the colour stage: a soft, symmetric saturation run at twice the rate so its
// harmonics do not fold back. It is bypassed entirely while the amount is negligible.
template <typename SampleType>
class AnalogWarmth
{
public:
    static constexpr float maximumDriveDb = 12.0f;
    static constexpr float bypassThresholdPercent = 0.1f;

    void prepare (double sampleRate, int samplesPerBlock, int numChannels)
    {
        oversampler = std::make_unique<juce::dsp::Oversampling<SampleType>> (
            (size_t) juce::jmax (1, numChannels), 1,
            juce::dsp::Oversampling<SampleType>::filterHalfBandPolyphaseIIR, true, false);
        oversampler->initProcessing ((size_t) juce::jmax (1, samplesPerBlock));

        drive.reset ((int) std::floor (0.002 * sampleRate));
        drive.setTargetValue (1.0f);
        enabled = false;
    }

    void setAmount (float percent)
    {
        const auto amount = juce::jlimit (0.0f, 100.0f, percent);
        drive.setTargetValue (juce::Decibels::decibelsToGain (amount * maximumDriveDb / 100.0f));
        enabled = amount > bypassThresholdPercent;
    }

    // Blocks may not be longer than the samplesPerBlock given to prepare.
    void processBlock (juce::AudioBuffer<SampleType>& buffer)
    {
        if (! enabled || oversampler == nullptr)
            return;

        juce::dsp::AudioBlock<SampleType> block (buffer);
        auto oversampled = oversampler->processSamplesUp (block);

        for (size_t channel = 0; channel < oversampled.getNumChannels(); ++channel)
        {
            auto* samples = oversampled.getChannelPointer (channel);
            for (size_t i = 0; i < oversampled.getNumSamples(); ++i)
                samples[i] = shape (samples[i] * drive.getNextValue());
        }

        oversampler->processSamplesDown (block);
    }

    static SampleType shape (SampleType u)
    {
        return std::tanh ((SampleType) 0.85 * u + (SampleType) 0.15 * u * std::abs (u));
    }

private:
    std::unique_ptr<juce::dsp::Oversampling<SampleType>> oversampler;
    juce::SmoothedValue<float> drive;
    bool enabled = false;

    template <typename> friend class AnalogWarmthProbe;
};
