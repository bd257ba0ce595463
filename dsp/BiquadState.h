#pragma once

#include <algorithm>

// One channel's state of a biquad in the transposed direct form II of juce::dsp::IIR::Filter, run
// with the same operations in the same order, so the output is the same sample for sample. The
// coefficients come from outside in JUCE's normalised layout (b0, b1, b2, a1, a2), which lets all
// channels of a stage share one design. A biquad's feedback is one long chain of dependent
// operations, so two channels filtered in the same loop take little longer than one.
// The state and the coefficients may be of a wider type than the samples (StateType): then the
// filter computes in that type and rounds each output sample once.
template <typename StateType>
struct BiquadState
{
    StateType s1 {}, s2 {};

    template <typename SampleType>
    SampleType process (SampleType input, const StateType* c) noexcept
    {
        const auto x = static_cast<StateType> (input);
        const auto y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return static_cast<SampleType> (y);
    }

    // Filters every channel in place for as long as `glide` (a juce::SmoothedValue) moves. Every
    // designInterval samples designAt makes the design for where the glide will be (and returns its
    // coefficients); in between, the coefficients move from the design in force (`current`) to it in
    // a straight line, one step per sample for all channels. A line between two stable designs is
    // stable, as the region of stable denominators is convex, and a design every sample would cost
    // far more for no audible difference. Returns where the glide stopped, or the block's length if
    // it goes on.
    template <typename SampleType, typename Glide, typename DesignAt>
    static int processWhileGliding (BiquadState* filters, SampleType* const* channels, int numChannels, int numSamples,
                                    Glide& glide, const StateType* current, DesignAt&& designAt)
    {
        constexpr int designInterval = 32;
        int i = 0;
        while (i < numSamples && glide.isSmoothing())
        {
            const int steps = std::min (designInterval, numSamples - i);
            StateType from[5], step[5], c[5];
            std::copy (current, current + 5, from);
            const StateType* to = designAt (glide.skip (steps));
            for (int k = 0; k < 5; ++k)
                step[k] = (to[k] - from[k]) / (StateType) steps;
            for (int n = 1; n <= steps; ++n, ++i)
            {
                for (int k = 0; k < 5; ++k)
                    c[k] = n == steps ? to[k] : from[k] + step[k] * (StateType) n;
                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][i] = filters[channel].process (channels[channel][i], c);
            }
            current = to;
        }
        return i;
    }

    // Filters samples [from, to) in place. The state is copied into locals so that it stays in
    // registers: the sample stores could alias it.
    template <typename SampleType>
    static void processRun (BiquadState& filter, SampleType* samples, int from, int to, const StateType* c) noexcept
    {
        auto state = filter;
        for (int i = from; i < to; ++i)
            samples[i] = state.process (samples[i], c);
        filter = state;
    }

    template <typename SampleType>
    static void processPairRun (BiquadState& filterA, SampleType* samplesA, BiquadState& filterB, SampleType* samplesB,
                                int from, int to, const StateType* c) noexcept
    {
        auto stateA = filterA;
        auto stateB = filterB;
        for (int i = from; i < to; ++i)
        {
            samplesA[i] = stateA.process (samplesA[i], c);
            samplesB[i] = stateB.process (samplesB[i], c);
        }
        filterA = stateA;
        filterB = stateB;
    }
};
