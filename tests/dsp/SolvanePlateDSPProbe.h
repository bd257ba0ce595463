#pragma once

#include "SolvanePlateDSP.h"

// Read access to the engine's internals for tests.
class SolvanePlateDSPProbe
{
public:
    explicit SolvanePlateDSPProbe (SolvanePlateDSP& e) : engine (e) {}

    const juce::SmoothedValue<float>& earlySend() const { return engine.earlySendSmoothed; }
    const juce::SmoothedValue<float>& earlyLevel() const { return engine.earlyLvlSmoothed; }
    const juce::SmoothedValue<float>& lateLevel() const { return engine.lateLvlSmoothed; }
    const juce::SmoothedValue<float>& width() const { return engine.widthSmoothed; }
    const juce::SmoothedValue<float>& modRate() const { return engine.modRateSmoothed; }
    const juce::SmoothedValue<float>& modDepth() const { return engine.modDepthSmoothed; }
    juce::SmoothedValue<float>& widthForWriting() { return engine.widthSmoothed; }

    // The tank's input filter keeps its coefficients in its own form (see strev_f::setInputFilter).
    juce::Array<float> tankInputCoefficients (int channel) const
    {
        const auto& f = engine.tank.inputFilter (channel);
        return { f.b1(), f.b2(), -f.a2() };
    }
    // Where the band split's glide is, both sides alike, in the layout of juce::dsp::IIR::Coefficients.
    juce::Array<float> highBandCoefficients() const { return { split()[0], split()[1], split()[2] }; }
    juce::Array<float> lowBandCoefficients() const { return { split()[3], split()[4], split()[5] }; }
    float highBandGain() const { return split()[6]; }
    float lowBandGain() const { return split()[7]; }

    const fv3::earlyref_f& early() const { return engine.early; }
    const fv3::strev_f& tank() const { return engine.tank; }
    const PlateParams& appliedSettings() const { return engine.appliedSettings; }

private:
    const std::array<float, 8>& split() const { return engine.bandSplit.current(); }

    SolvanePlateDSP& engine;
};
