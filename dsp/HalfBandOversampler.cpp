#include "HalfBandOversampler.h"

#include <stdexcept>

namespace
{
// The all-pass coefficients in the order JUCE's stage keeps them: the direct branch's sections, then
// the delayed branch's after its pure delay.
std::vector<float> allPassCoefficients (float normalisedTransitionWidth, float stopbandAmplitudeDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        normalisedTransitionWidth, stopbandAmplitudeDb);
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}
} // namespace

void HalfBandOversampler::prepare (int numChannels)
{
    // JUCE's first stage at maximum quality, in the same float arithmetic as it works these out.
    const auto upCoefficients = allPassCoefficients (0.10f * 0.5f, -90.0f + 10.0f * 0.0f);
    const auto downCoefficients = allPassCoefficients (0.12f * 0.5f, -75.0f + 10.0f * 0.0f);

    // JUCE runs the first half of the list, rounded up, on the direct branch.
    const auto directCount = [] (const std::vector<float>& c) { return c.size() - c.size() / 2; };
    if (upCoefficients.size() != (size_t) (upSteps + upPairedSteps) || directCount (upCoefficients) != upSteps
        || downCoefficients.size() != (size_t) (2 * downSteps) || directCount (downCoefficients) != downSteps)
        throw std::logic_error ("JUCE's half-band design has changed its number of sections");

    for (size_t step = 0; step < (size_t) upSteps; ++step)
    {
        const auto direct = upCoefficients[step];
        const auto delayed = step < (size_t) upPairedSteps ? upCoefficients[(size_t) upSteps + step] : 0.0f;
        upAlphas[step] = Lanes { direct, delayed, direct, delayed };
    }
    for (size_t step = 0; step < (size_t) downSteps; ++step)
    {
        const auto direct = downCoefficients[step], delayed = downCoefficients[(size_t) downSteps + step];
        downAlphas[step] = Lanes { direct, delayed, direct, delayed };
    }

    pairs.assign ((size_t) (juce::jmax (1, numChannels) + 1) / 2, PairState {});
}

void HalfBandOversampler::reset() noexcept
{
    std::fill (pairs.begin(), pairs.end(), PairState {});
}
