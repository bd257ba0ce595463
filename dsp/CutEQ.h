#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// A second-order Butterworth-style cut whose cutoff glides: a low-pass (high cut) or, with
// isHighPass, a high-pass (low cut). All channels share one coefficient set, redesigned in
// place while the cutoff moves so that a glide never allocates.
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:
    static constexpr float minimumCutoff = 20.0f;
    static constexpr float maximumCutoff = 20000.0f;

    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = (float) newSampleRate;

        filters.resize ((size_t) juce::jmax (1, numChannels));
        coefficients = new juce::dsp::IIR::Coefficients<SampleType> (design (maximumCutoff));
        for (auto& filter : filters)
        {
            filter.coefficients = coefficients;
            filter.reset();
        }

        frequency.reset ((int) std::floor (0.002 * newSampleRate));
        frequency.setCurrentAndTargetValue (maximumCutoff);
        lastFrequency = maximumCutoff;
    }

    void processBlock (juce::AudioBuffer<SampleType>& buffer)
    {
        const auto numChannels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        if (numChannels == 0 || numSamples == 0 || coefficients == nullptr)
            return;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& filter = filters[(size_t) channel];
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto cutoff = frequency.getNextValue();
                if (cutoff != lastFrequency)
                {
                    lastFrequency = cutoff;
                    *coefficients = design (cutoff);
                }

                samples[i] = filter.processSample (samples[i]);
            }
        }
    }

    // The smoothed cutoff in Hz; callers clamp targets to [minimumCutoff, maximumCutoff].
    juce::SmoothedValue<float> frequency;

private:
    auto design (float cutoff) const
    {
        using Designs = juce::dsp::IIR::ArrayCoefficients<SampleType>;
        constexpr SampleType q = (SampleType) 0.7071;

        // At low rates the top of the cutoff range reaches half the rate, where these designs
        // stop being filters; keep the design point safely below it there.
        const auto safeCutoff = sampleRate <= 40000.0f ? juce::jmin (cutoff, 0.45f * sampleRate) : cutoff;

        if constexpr (isHighPass)
            return Designs::makeHighPass (sampleRate, (SampleType) safeCutoff, q);
        else
            return Designs::makeLowPass (sampleRate, (SampleType) safeCutoff, q);
    }

    float sampleRate = 44100.0f;
    float lastFrequency = maximumCutoff;
    std::vector<juce::dsp::IIR::Filter<SampleType>> filters;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr coefficients;

    template <typename, bool> friend class CutEQProbe;
};
