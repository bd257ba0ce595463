#pragma once

#include "HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The "warmth" of the colour stage: a soft, symmetric saturation run at twice the rate so its
// harmonics do not fold back. It is bypassed entirely while the amount is negligible; crossing that
// threshold crossfades between the bypass and the saturation over a few milliseconds, since even
// the lightest saturation and its oversampling filters differ from the bypassed signal.
template <typename SampleType>
class AnalogWarmth
{
public:
    static constexpr float maximumDriveDb = 12.0f;
    static constexpr float bypassThresholdPercent = 0.1f;
    static constexpr double switchSeconds = 0.005, warmUpSeconds = 0.003;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        oversampler = std::make_unique<HalfBandOversampler>();
        oversampler->prepare ((int) spec.numChannels);

        // 10 ms at twice the rate: a faster change of drive over a low tone is heard as a click.
        drive.reset ((int) std::floor (0.02 * spec.sampleRate));
        drive.setTargetValue (1.0f);
        enabled = false;

        const auto maximumBlockSize = juce::jmax (1, (int) spec.maximumBlockSize);
        bypassed.setSize (juce::jmax (1, (int) spec.numChannels), maximumBlockSize);
        switchGains.assign ((size_t) maximumBlockSize, 0.0f);
        driveGains.assign ((size_t) (2 * maximumBlockSize), 1.0f);
        warmShare.reset (juce::jmax (1, (int) std::floor (switchSeconds * spec.sampleRate)));
        warmUpSamples = juce::jmax (1, (int) std::floor (warmUpSeconds * spec.sampleRate));
        warmUpLeft = 0;
        warmShare.setCurrentAndTargetValue (0.0f);
        startsAtNextAmount = true;
    }

    // Silences the oversampling filters' memory; the amount stays.
    void reset()
    {
        if (oversampler != nullptr)
            oversampler->reset();
    }

    // The first amount after prepare is where the stage starts, without a crossfade.
    void setAmount (float percent)
    {
        const auto amount = juce::jlimit (0.0f, 100.0f, percent);
        const auto driveGain = juce::Decibels::decibelsToGain (amount * maximumDriveDb / 100.0f);

        const auto on = amount > bypassThresholdPercent;
        if (std::exchange (startsAtNextAmount, false))
        {
            drive.setCurrentAndTargetValue (driveGain);
            warmShare.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
            enabled = on;
            return;
        }

        drive.setTargetValue (driveGain);
        if (on && ! enabled && warmShare.getCurrentValue() == 0.0f)
        {
            // The oversampling filters have not run while bypassed, and starting them rings up to
            // the top of the band: they run unheard until that has died away, then fade in.
            oversampler->reset();
            warmUpLeft = warmUpSamples;
        }
        else if (on != enabled)
        {
            warmUpLeft = 0;
            warmShare.setTargetValue (on ? 1.0f : 0.0f);
        }
        enabled = on;
    }

    // The drive glides, or the stage fades in or out.
    bool moving() const { return drive.isSmoothing() || warmShare.isSmoothing() || warmUpLeft > 0; }

    // Blocks may not be longer than the samplesPerBlock given to prepare.
    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        const auto switching = warmShare.isSmoothing() || warmUpLeft > 0;
        if ((! enabled && ! switching) || oversampler == nullptr)
            return;

        const auto numChannels = juce::jmin (buffer.getNumChannels(), bypassed.getNumChannels());
        const auto length = buffer.getNumSamples();
        if (switching)
            for (int channel = 0; channel < numChannels; ++channel)
                bypassed.copyFrom (channel, 0, buffer, channel, 0, length);

        // Every channel takes the same drive at the same sample while it glides.
        if (drive.isSmoothing())
        {
            for (int i = 0; i < 2 * length; ++i)
                driveGains[(size_t) i] = drive.getNextValue();
            oversampler->process (buffer, numChannels,
                                  [gains = driveGains.data()] (Lanes frame, int i)
                                  {
                                      const auto even = gains[2 * i], odd = gains[2 * i + 1];
                                      return shape (frame * Lanes { even, odd, even, odd });
                                  });
        }
        else
        {
            const auto settled = drive.getTargetValue();
            oversampler->process (buffer, numChannels,
                                  [settled] (Lanes frame, int) { return shape (frame * settled); });
        }

        if (switching)
            crossfadeFromBypassed (buffer, numChannels);
    }

    // Takes one sample or a frame of HalfBandOversampler lanes, each lane rounded as a lone sample.
    template <typename Value>
    static Value shape (Value u)
    {
        return tanh ((SampleType) 0.85 * u + (SampleType) 0.15 * u * magnitude (u));
    }

private:
    // Every channel takes the same share of the saturated signal at the same sample.
    void crossfadeFromBypassed (juce::AudioBuffer<SampleType>& buffer, int numChannels)
    {
        const auto length = buffer.getNumSamples();
        for (int i = 0; i < length; ++i)
        {
            if (warmUpLeft > 0 && --warmUpLeft == 0)
                warmShare.setTargetValue (1.0f);
            switchGains[(size_t) i] = warmShare.getNextValue();
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = buffer.getWritePointer (channel);
            const auto* dry = bypassed.getReadPointer (channel);
            for (int i = 0; i < length; ++i)
                out[i] = dry[i] + (SampleType) switchGains[(size_t) i] * (out[i] - dry[i]);
        }
    }

    // tanh within a few float ulps, made only of arithmetic and selections so that a frame of lanes
    // computes it lane by lane with no branch (the library's tanhf is a call per sample). Near zero
    // a continued fraction avoids the cancellation of 1 - e in the exponential form.
    template <typename Value>
    static Value tanh (Value x)
    {
        // Written so that a NaN lands on 9, never on the integer conversion below.
        const Value absolute = magnitude (x);
        const Value ax = absolute < (SampleType) 9 ? absolute : Value {} + (SampleType) 9;
        const Value x2 = ax * ax;
        const Value nearZero = ax / (1 + x2 / (3 + x2 / (5 + x2 / (7 + x2 / (9 + x2 / 11)))));

        const Value e = expOfNonPositive ((SampleType) -2 * ax);
        const Value away = (1 - e) / (1 + e);

        const Value result = ax < (SampleType) 0.55 ? nearZero : away;
        return x < 0 ? -result : result;
    }

    // e^y for -18 <= y <= 0: y = k ln 2 + r with |r| <= ln 2 / 2, a degree-7 polynomial for e^r and
    // 2^k put straight into the exponent bits.
    template <typename Value>
    static Value expOfNonPositive (Value y)
    {
        constexpr SampleType log2e = (SampleType) 1.4426950408889634;
        constexpr SampleType ln2High = (SampleType) 0.693145751953125;
        constexpr SampleType ln2Low = (SampleType) 1.4286068203094172e-06;

        const auto k = truncated (y * log2e - (SampleType) 0.5);
        const Value kf = toValue<Value> (k);
        const Value r = (y - kf * ln2High) - kf * ln2Low;
        const Value p = 1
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
        return p * twoToThe<Value> (k);
    }

    // Each step on a sample or, lane by lane and bit for bit the same, on HalfBandOversampler's frames.
    using Lanes = HalfBandOversampler::Lanes;

    template <typename Value>
    static Value magnitude (Value x)
    {
        if constexpr (std::is_arithmetic_v<Value>)
            return std::abs (x);
        else
            return (Value) ((decltype (x < x)) x & 0x7fffffff);
    }

    template <typename Value>
    static auto truncated (Value x)
    {
        if constexpr (std::is_arithmetic_v<Value>)
            return (int) x;
        else
            return __builtin_convertvector(x, decltype (x < x));
    }

    template <typename Value, typename Integers>
    static Value toValue (Integers k)
    {
        if constexpr (std::is_arithmetic_v<Value>)
            return (Value) k;
        else
            return __builtin_convertvector(k, Value);
    }

    template <typename Value, typename Integers>
    static Value twoToThe (Integers k)
    {
        if constexpr (std::is_same_v<Value, float>)
        {
            const auto bits = (uint32_t) (k + 127) << 23;
            float result;
            std::memcpy (&result, &bits, sizeof (result));
            return result;
        }
        else if constexpr (std::is_arithmetic_v<Value>)
        {
            return std::ldexp ((Value) 1, k);
        }
        else
        {
            return (Value) ((k + 127) << 23);
        }
    }

    std::unique_ptr<HalfBandOversampler> oversampler;
    juce::SmoothedValue<float> drive;
    bool enabled = false;

    juce::SmoothedValue<float> warmShare;
    int warmUpSamples = 1, warmUpLeft = 0;
    bool startsAtNextAmount = true;
    juce::AudioBuffer<SampleType> bypassed;
    std::vector<float> switchGains, driveGains;

    template <typename>
    friend class AnalogWarmthProbe;
};
