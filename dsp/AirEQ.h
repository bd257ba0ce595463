#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "BiquadState.h"

#include <algorithm>
#include <utility>
#include <vector>

// The "air" of the colour stage: a 10 kHz high shelf of 0 to +12 dB. Its gain glides to a new
// amount over 20 ms, its coefficients stepping every sample and shared by every channel (see
// BiquadState::processWhileGliding), so that the shelf moves under a held tone without a click and
// without a step at each block.
template <typename SampleType>
class AirEQ
{
public:
    static constexpr float shelfFrequency = 10000.0f;
    static constexpr float maximumBoostDb = 12.0f;
    static constexpr double glideSeconds = 0.02;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (float) spec.sampleRate;
        filters.assign ((size_t) juce::jmax (1, (int) spec.numChannels), BiquadState<SampleType> {});

        gainDb.reset ((int) std::floor (glideSeconds * spec.sampleRate));
        gainDb.setCurrentAndTargetValue (0.0f);
        lastGainDb = 0.0f;
        startsAtNextAmount = true;

        coefficients = new juce::dsp::IIR::Coefficients<SampleType> (design (0.0f));
    }

    // Silences the filter's memory; the amount stays.
    void reset()
    {
        for (auto& filter : filters)
            filter = {};
    }

    // The first amount after prepare is where the shelf starts, without a glide from 0 dB.
    void setAmount (float percent)
    {
        const auto shelfGainDb = juce::jlimit (0.0f, 100.0f, percent) * maximumBoostDb / 100.0f;
        if (std::exchange (startsAtNextAmount, false))
            gainDb.setCurrentAndTargetValue (shelfGainDb);
        else
            gainDb.setTargetValue (shelfGainDb);
    }

    bool gliding() const { return gainDb.isSmoothing(); }

    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (coefficients == nullptr)
            return;

        const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();

        const auto settledFrom =
            BiquadState<SampleType>::processWhileGliding (filters.data(), buffer.getArrayOfWritePointers(), numChannels,
                                                          numSamples, gainDb, coefficients->getRawCoefficients(),
                                                          [this] (float shelfGainDb)
                                                          {
                                                              followGain (shelfGainDb);
                                                              return coefficients->getRawCoefficients();
                                                          });
        if (settledFrom == numSamples)
            return;
        followGain (gainDb.getTargetValue());

        // A 0 dB shelf's design has equal numerator and denominator, so from silent memory it passes
        // every sample through exactly and its memory stays silent: nothing to compute.
        if (lastGainDb == 0.0f
            && std::all_of (filters.begin(), filters.end(), [] (const auto& f) { return f.s1 == 0 && f.s2 == 0; }))
            return;

        const auto* shelf = coefficients->getRawCoefficients();
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
            BiquadState<SampleType>::processPairRun (
                filters[(size_t) channel], buffer.getWritePointer (channel), filters[(size_t) channel + 1],
                buffer.getWritePointer (channel + 1), settledFrom, numSamples, shelf);
        if (channel < numChannels)
            BiquadState<SampleType>::processRun (filters[(size_t) channel], buffer.getWritePointer (channel),
                                                 settledFrom, numSamples, shelf);
    }

private:
    void followGain (float shelfGainDb)
    {
        if (shelfGainDb != lastGainDb)
        {
            lastGainDb = shelfGainDb;
            *coefficients = design (shelfGainDb);
        }
    }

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
    bool startsAtNextAmount = true;
    std::vector<BiquadState<SampleType>> filters;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr coefficients;

    template <typename>
    friend class AirEQProbe;
};
