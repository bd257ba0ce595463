#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

// Twice the rate and back as juce::dsp::Oversampling does it with one half-band polyphase IIR stage
// at maximum quality: the same all-pass coefficients and the same operations in the same order on
// every channel, so the result is the same to the bit, latency included. Its all-pass chains are
// feedback loops run sample by sample, where each channel's two polyphase branches wait on one
// multiply and add after another; here both branches of two channels share one four-lane register,
// so a frame costs one pass down the chain instead of four. The way up, the work at twice the rate
// and the way down run frame by frame in one loop, so the register never goes through memory.
class HalfBandOversampler
{
public:
    // Four floats computed lane by lane exactly as plain floats would be. For a pair of channels A
    // and B a frame at twice the rate holds A's even sample, A's odd one, B's even one, B's odd one.
    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneBits = std::int32_t __attribute__ ((vector_size (16)));

    void prepare (int numChannels);

    // Silences the filters' memory.
    void reset() noexcept;

    // Takes each frame of the first numChannels channels up to twice the rate, hands it to
    // shape (Lanes frame, int index) a pair of channels at a time, in channel order, and brings what
    // that returns back down in place. A channel without a partner has silence in the partner's lanes.
    template <typename Shaper>
    void process (juce::AudioBuffer<float>& buffer, int numChannels, Shaper&& shape) noexcept
    {
        numChannels = juce::jmin (numChannels, buffer.getNumChannels(), 2 * (int) pairs.size());
        for (int first = 0; first < numChannels; first += 2)
        {
            auto& pair = pairs[(size_t) (first / 2)];
            if (first + 1 < numChannels)
                processPair<true> (pair, buffer.getWritePointer (first), buffer.getWritePointer (first + 1),
                                   buffer.getNumSamples(), shape);
            else
                processPair<false> (pair, buffer.getWritePointer (first), nullptr, buffer.getNumSamples(), shape);
        }
    }

private:
    // JUCE's design leaves the way up four sections on the direct branch and three on the delayed
    // one, the way down three on each; prepare checks that its design still does.
    static constexpr int upSteps = 4, upPairedSteps = 3, downSteps = 3;

    struct PairState
    {
        std::array<Lanes, upSteps> up {};
        std::array<Lanes, downSteps> down {};
        Lanes lastDown {};
    };

    // One first-order all-pass section per lane, with JUCE's arithmetic.
    static Lanes allPass (Lanes input, Lanes alpha, Lanes& state) noexcept
    {
        const Lanes output = alpha * input + state;
        state = input - alpha * output;
        return output;
    }

    template <bool bothChannels, typename Shaper>
    void processPair (PairState& pair, float* a, float* b, int numSamples, Shaper& shape) const noexcept
    {
        auto up = pair.up;
        auto down = pair.down;
        auto lastDown = pair.lastDown;
        const auto upAlpha = upAlphas;
        const auto downAlpha = downAlphas;
        const auto directLanes = directLaneMask;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto inA = a[i];
            const auto inB = bothChannels ? b[i] : 0.0f;
            Lanes x { inA, inA, inB, inB };
            for (size_t step = 0; step < (size_t) upPairedSteps; ++step)
                x = allPass (x, upAlpha[step], up[step]);
            for (size_t step = (size_t) upPairedSteps; step < (size_t) upSteps; ++step)
            {
                const auto directOnly = allPass (x, upAlpha[step], up[step]);
                x = directLanes ? directOnly : x;
            }

            Lanes y = shape (x, i);
            for (size_t step = 0; step < (size_t) downSteps; ++step)
                y = allPass (y, downAlpha[step], down[step]);

            // Each channel's direct branch meets its delayed branch from the frame before.
            const Lanes delayed { lastDown[1], lastDown[1], lastDown[3], lastDown[3] };
            const Lanes out = (delayed + y) * 0.5f;
            lastDown = y;
            a[i] = out[0];
            if constexpr (bothChannels)
                b[i] = out[2];
        }

        snapToZero (up);
        snapToZero (down);
        pair.up = up;
        pair.down = down;
        pair.lastDown = lastDown;
    }

    // JUCE flushes its sections' memory to zero after every block, whatever the block size.
    template <size_t numSteps>
    static void snapToZero (std::array<Lanes, numSteps>& states) noexcept
    {
        for (auto& state : states)
            for (int lane = 0; lane < 4; ++lane)
            {
                float value = state[lane];
                juce::dsp::util::snapToZero (value);
                state[lane] = value;
            }
    }

    std::array<Lanes, upSteps> upAlphas {};
    std::array<Lanes, downSteps> downAlphas {};
    LaneBits directLaneMask { -1, 0, -1, 0 };
    std::vector<PairState> pairs;
};
