#pragma once

#include <array>

// A first-order IIR section whose coefficients live inside the object, so that a loop running
// several sections side by side keeps all of them in registers and overlaps their feedback chains.
// Coefficients take JUCE's layout and normalisation, and processSample follows the operations of
// juce::dsp::IIR::Filter, so the output is the same sample for sample.
class FirstOrderIIR
{
public:
    // A design in the form of juce::dsp::IIR::ArrayCoefficients: b0, b1, a0, a1.
    void setCoefficients (const std::array<float, 4>& design) noexcept
    {
        const float a0 = design[2];
        const float a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
        coefficients = { design[0] * a0Inverse, design[1] * a0Inverse, design[3] * a0Inverse };
    }

    // b0, b1 and a1, normalised.
    const std::array<float, 3>& getCoefficients() const noexcept { return coefficients; }

    void reset() noexcept { state = 0.0f; }

    float getState() const noexcept { return state; }
    void setState (float newState) noexcept { state = newState; }

    float processSample (float x) noexcept
    {
        return processSample (x, state, coefficients[0], coefficients[1], coefficients[2]);
    }

    // The same step on values of any type that holds floats, several sections one per lane among them.
    template <typename Values>
    static Values processSample (Values x, Values& state, Values b0, Values b1, Values a1) noexcept
    {
        const Values y = b0 * x + state;
        state = b1 * x - a1 * y;
        return y;
    }

private:
    std::array<float, 3> coefficients { 1.0f, 0.0f, 0.0f };
    float state = 0.0f;
};
