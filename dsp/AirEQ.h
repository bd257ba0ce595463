#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "BiquadState.h"

#include <algorithm>
#include <vector>

// The "air" of the colour stage: a 10 kHz high shelf of 0 to +12 dB. Its gain moves one ramp
// step per block, so a change glides over many blocks rather than a few milliseconds.
template <typename SampleType>
class AirEQ
{
public:
    static constexpr float shelfFrequency = 10000.0f;
    static constexpr float maximumBoostDb = 12.0f;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (float) spec.sampleRate;
        filters.assign ((size_t) juce::jmax (1, (int) spec.numChannels), BiquadState<SampleType> {});

        gainDb.reset ((int) std::floor (0.002 * spec.sampleRate));
        gainDb.setCurrentAndTargetValue (0.0f);
        lastGainDb = 0.0f;

        coefficients = new juce::dsp::IIR::Coefficients<SampleType> (design (0.0f));
    }

    // Silences the filter's memory; the amount stays.
    void reset()
    {
        for (auto& filter : filters)
            filter = {};
    }

    void setAmount (float percent)
    {
        gainDb.setTargetValue (juce::jlimit (0.0f, 100.0f, percent) * maximumBoostDb / 100.0f);
    }

    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (coefficients == nullptr)
            return;

        const float shelfGainDb = gainDb.getNextValue();
        if (shelfGainDb != lastGainDb)
        {
            lastGainDb = shelfGainDb;
            *coefficients = design (shelfGainDb);
        }

        const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();

        // A 0 dB shelf's design has equal numerator and denominator, so from silent memory it passes
        // every sample through exactly and its memory stays silent: nothing to compute.
        if (shelfGainDb == 0.0f
            && std::all_of (filters.begin(), filters.end(), [] (const auto& f) { return f.s1 == 0 && f.s2 == 0; }))
            return;

        const auto* shelf = coefficients->getRawCoefficients();
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
            BiquadState<SampleType>::processPairRun (filters[(size_t) channel], buffer.getWritePointer (channel),
                                                     filters[(size_t) channel + 1],
                                                     buffer.getWritePointer (channel + 1), 0, numSamples, shelf);
        if (channel < numChannels)
            BiquadState<SampleType>::processRun (filters[(size_t) channel], buffer.getWritePointer (channel), 0,
                                                 numSamples, shelf);
    }

private:
    auto design (float shelfGainDb) const
    {
        // Below 22.2 kHz the shelf's corner would reach half the rate, where the design turns
        // unstable; there it sits just below it.
        const auto corner = juce::jmin (shelfFrequency, 0.45f * sampleRate);
        return juce::dsp::IIR::ArrayCoefficients<SampleType>::makeHighShelf (
            sampleRate, (SampleType) corner, (SampleType) 0.7071,
            (SampleType) juce::Decibels::decibelsToGain (shelfGainDb));
    }

    float sampleRate = 44100.0f;
    float lastGainDb = 0.0f;
    juce::SmoothedValue<float> gainDb;
    std::vector<BiquadState<SampleType>> filters;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr coefficients;

    template <typename>
    friend class AirEQProbe;
};
