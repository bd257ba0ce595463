#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

// The "warmth" of the colour stage: a soft, symmetric saturation run at twice the rate so its
// harmonics do not fold back. It is bypassed entirely while the amount is negligible.
template <typename SampleType>
class AnalogWarmth
{
public:
    static constexpr float maximumDriveDb = 12.0f;
    static constexpr float bypassThresholdPercent = 0.1f;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        oversampler = std::make_unique<juce::dsp::Oversampling<SampleType>> (
            (size_t) juce::jmax (1, (int) spec.numChannels), 1,
            juce::dsp::Oversampling<SampleType>::filterHalfBandPolyphaseIIR, true, false);
        oversampler->initProcessing ((size_t) juce::jmax (1, (int) spec.maximumBlockSize));

        drive.reset ((int) std::floor (0.002 * spec.sampleRate));
        drive.setTargetValue (1.0f);
        enabled = false;
    }

    // Silences the oversampling filters' memory; the amount stays.
    void reset()
    {
        if (oversampler != nullptr)
            oversampler->reset();
    }

    void setAmount (float percent)
    {
        const auto amount = juce::jlimit (0.0f, 100.0f, percent);
        drive.setTargetValue (juce::Decibels::decibelsToGain (amount * maximumDriveDb / 100.0f));
        enabled = amount > bypassThresholdPercent;
    }

    // Blocks may not be longer than the samplesPerBlock given to prepare.
    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (! enabled || oversampler == nullptr)
            return;

        juce::dsp::AudioBlock<SampleType> block (buffer);
        auto oversampled = oversampler->processSamplesUp (block);

        const auto numSamples = oversampled.getNumSamples();
        for (size_t channel = 0; channel < oversampled.getNumChannels(); ++channel)
        {
            auto* samples = oversampled.getChannelPointer (channel);
            size_t i = 0;
            for (; i < numSamples && drive.isSmoothing(); ++i)
                samples[i] = shape (samples[i] * drive.getNextValue());

            // A settled drive leaves a loop without branches, which the compiler vectorises.
            const auto settledDrive = (SampleType) drive.getTargetValue();
            for (; i < numSamples; ++i)
                samples[i] = shape (samples[i] * settledDrive);
        }

        oversampler->processSamplesDown (block);
    }

    static SampleType shape (SampleType u)
    {
        return tanh ((SampleType) 0.85 * u + (SampleType) 0.15 * u * std::abs (u));
    }

private:
    // tanh within a few float ulps, made only of arithmetic so that a loop over it vectorises
    // (the library's tanhf is a call per sample, and the largest cost of this stage). Near zero
    // a continued fraction avoids the cancellation of 1 - e in the exponential form.
    static SampleType tanh (SampleType x)
    {
        // Written so that a NaN lands on 9, never on the integer conversion below.
        const SampleType ax = std::abs (x) < (SampleType) 9 ? std::abs (x) : (SampleType) 9;
        const SampleType x2 = ax * ax;
        const SampleType nearZero = ax / (1 + x2 / (3 + x2 / (5 + x2 / (7 + x2 / (9 + x2 / 11)))));

        const SampleType e = expOfNonPositive ((SampleType) -2 * ax);
        const SampleType away = (1 - e) / (1 + e);

        const SampleType magnitude = ax < (SampleType) 0.55 ? nearZero : away;
        return x < 0 ? -magnitude : magnitude;
    }

    // e^y for -18 <= y <= 0: y = k ln 2 + r with |r| <= ln 2 / 2, a degree-7 polynomial for e^r and
    // 2^k put straight into the exponent bits.
    static SampleType expOfNonPositive (SampleType y)
    {
        constexpr SampleType log2e = (SampleType) 1.4426950408889634;
        constexpr SampleType ln2High = (SampleType) 0.693145751953125;
        constexpr SampleType ln2Low = (SampleType) 1.4286068203094172e-06;

        const auto k = (int) (y * log2e - (SampleType) 0.5);
        const auto kf = (SampleType) k;
        const SampleType r = (y - kf * ln2High) - kf * ln2Low;
        const SampleType p =
            1
            + r
                  * (1
                     + r
                           * ((SampleType) (1.0 / 2)
                              + r
                                    * ((SampleType) (1.0 / 6)
                                       + r
                                             * ((SampleType) (1.0 / 24)
                                                + r
                                                      * ((SampleType) (1.0 / 120)
                                                         + r
                                                               * ((SampleType) (1.0 / 720)
                                                                  + r * (SampleType) (1.0 / 5040)))))));
        return p * twoToThe (k);
    }

    static SampleType twoToThe (int k)
    {
        if constexpr (std::is_same_v<SampleType, float>)
        {
            const auto bits = (uint32_t) (k + 127) << 23;
            float result;
            std::memcpy (&result, &bits, sizeof (result));
            return result;
        }
        else
        {
            return std::ldexp ((SampleType) 1, k);
        }
    }

    std::unique_ptr<juce::dsp::Oversampling<SampleType>> oversampler;
    juce::SmoothedValue<float> drive;
    bool enabled = false;

    template <typename>
    friend class AnalogWarmthProbe;
};
