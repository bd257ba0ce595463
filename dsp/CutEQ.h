#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "BiquadState.h"
#include "StereoBiquadCascade.h"

#include <vector>

// A second-order Butterworth-style cut whose cutoff glides: a low-pass (high cut) or, with
// isHighPass, a high-pass (low cut). All channels share one glide and one coefficient set,
// redesigned in place while the cutoff moves so that a glide never allocates. Once the cutoff has
// settled, channels are filtered two at a time.
//
// The design and the filter run in double precision whatever the sample type: a 20 Hz cut at
// 384 kHz and above puts both poles within 3e-4 of 1, where single-precision coefficients and
// states make the section unstable or leave it stuck on a DC offset.
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:
    static constexpr float minimumCutoff = 20.0f;
    static constexpr float maximumCutoff = 20000.0f;
    // Long enough that a jump of the cutoff under a held tone does not click.
    static constexpr double glideSeconds = 0.02;

    // The section's gain at hz with its cutoff settled at cutoffHz, for pictures drawn away from
    // the audio thread.
    static double gainAt (float cutoffHz, double hz, double rate)
    {
        const juce::dsp::IIR::Coefficients<double> section (designFor (cutoffHz, (float) rate));
        return section.getMagnitudeForFrequency (hz, rate);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto newSampleRate = spec.sampleRate;
        sampleRate = (float) newSampleRate;

        filters.assign ((size_t) juce::jmax (1, (int) spec.numChannels), BiquadState<double> {});
        coefficients = new juce::dsp::IIR::Coefficients<double> (design (maximumCutoff));

        frequency.reset ((int) std::floor (glideSeconds * newSampleRate));
        frequency.setCurrentAndTargetValue (maximumCutoff);
        lastFrequency = maximumCutoff;
        startsAtNextCutoff = true;
    }

    // Silences the filters' memory; the cutoff and its glide stay.
    void reset()
    {
        for (auto& filter : filters)
            filter = {};
    }

    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();
        if (numChannels == 0 || numSamples == 0 || coefficients == nullptr)
            return;

        // While the cutoff glides, every channel takes the same coefficients at the same sample, so
        // the sides of a stereo signal move together. What is left once it has settled runs two
        // channels at a time on the target's design.
        const auto settledFrom =
            BiquadState<double>::processWhileGliding (filters.data(), buffer.getArrayOfWritePointers(), numChannels,
                                                      numSamples, frequency, coefficients->getRawCoefficients(),
                                                      [this] (float cutoff)
                                                      {
                                                          followCutoff (cutoff);
                                                          return coefficients->getRawCoefficients();
                                                      });
        // A glide that goes on into the next block goes on from the design it has reached.
        if (settledFrom == numSamples)
            return;
        followCutoff (frequency.getTargetValue());
        const auto* settledDesign = coefficients->getRawCoefficients();

        for (int first = 0; first < numChannels; first += 2)
        {
            auto& filterA = filters[(size_t) first];
            auto* samplesA = buffer.getWritePointer (first);
            if (first + 1 < numChannels)
                BiquadState<double>::processPairRun (filterA, samplesA, filters[(size_t) first + 1],
                                                     buffer.getWritePointer (first + 1), settledFrom, numSamples,
                                                     settledDesign);
            else
                BiquadState<double>::processRun (filterA, samplesA, settledFrom, numSamples, settledDesign);
        }
    }

    // This cut, then `next` on the same buffer: the same result as the two process calls. While
    // neither cutoff moves, one pass runs both sections on each sample, so the second section's
    // feedback chain overlaps the first's instead of waiting for the whole block.
    template <bool nextIsHighPass>
    void processBlockThen (CutEQ<SampleType, nextIsHighPass>& next, juce::AudioBuffer<SampleType>& buffer)
    {
        const auto numChannels = buffer.getNumChannels();
        if (frequency.isSmoothing() || next.frequency.isSmoothing() || coefficients == nullptr
            || next.coefficients == nullptr || numChannels > (int) filters.size()
            || numChannels > (int) next.filters.size())
        {
            process (buffer);
            next.process (buffer);
            return;
        }

        followCutoff (frequency.getTargetValue());
        next.followCutoff (next.frequency.getTargetValue());
        const auto* firstDesign = coefficients->getRawCoefficients();
        const auto* secondDesign = next.coefficients->getRawCoefficients();
        const auto numSamples = buffer.getNumSamples();
        for (int first = 0; first < numChannels; first += 2)
        {
            const int last = juce::jmin (first + 1, numChannels - 1);
            // A lone last channel runs as its own pair; the duplicate's results are dropped.
            auto firstA = filters[(size_t) first], firstB = filters[(size_t) last];
            auto secondA = next.filters[(size_t) first], secondB = next.filters[(size_t) last];
            auto* samplesA = buffer.getWritePointer (first);
            auto* samplesB = buffer.getWritePointer (last);
            StereoBiquadCascade::processRun (firstA, firstB, secondA, secondB, samplesA, samplesB, numSamples,
                                             firstDesign, secondDesign);
            filters[(size_t) first] = firstA;
            next.filters[(size_t) first] = secondA;
            filters[(size_t) last] = firstB;
            next.filters[(size_t) last] = secondB;
        }
    }

    // The cutoff in Hz that the filter glides to, within [minimumCutoff, maximumCutoff]. The first
    // cutoff after prepare is where the filter starts, without a glide.
    void setCutoff (float hz)
    {
        const auto cutoff = juce::jlimit (minimumCutoff, maximumCutoff, hz);
        if (startsAtNextCutoff)
            frequency.setCurrentAndTargetValue (cutoff);
        else
            frequency.setTargetValue (cutoff);
        startsAtNextCutoff = false;
    }

    // Where the glide is.
    const juce::SmoothedValue<float>& cutoff() const { return frequency; }

private:
    void followCutoff (float cutoff)
    {
        if (cutoff != lastFrequency)
        {
            lastFrequency = cutoff;
            *coefficients = design (cutoff);
        }
    }

    auto design (float cutoff) const { return designFor (cutoff, sampleRate); }

    static auto designFor (float cutoff, float sampleRate)
    {
        using Designs = juce::dsp::IIR::ArrayCoefficients<double>;
        constexpr double q = 0.7071;

        // At low rates the top of the cutoff range reaches half the rate, where these designs
        // stop being filters; keep the design point safely below it there.
        const auto safeCutoff = sampleRate <= 40000.0f ? juce::jmin (cutoff, 0.45f * sampleRate) : cutoff;

        if constexpr (isHighPass)
            return Designs::makeHighPass (sampleRate, (double) safeCutoff, q);
        else
            return Designs::makeLowPass (sampleRate, (double) safeCutoff, q);
    }

    juce::SmoothedValue<float> frequency;
    bool startsAtNextCutoff = true;
    float sampleRate = 44100.0f;
    float lastFrequency = maximumCutoff;
    std::vector<BiquadState<double>> filters;
    juce::dsp::IIR::Coefficients<double>::Ptr coefficients;

    template <typename, bool>
    friend class CutEQ;
    template <typename, bool>
    friend class CutEQProbe;
};
