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

    // In the layout of juce::dsp::IIR::Coefficients, to compare with JUCE's designs.
    static juce::Array<float> coefficientsOf (const FirstOrderIIR& filter)
    {
        const auto& c = filter.getCoefficients();
        return juce::Array<float> (c.data(), (int) c.size());
    }

    // The tank's input filter keeps its coefficients in its own form (see strev_f::setInputFilter).
    juce::Array<float> tankInputCoefficients (int channel) const
    {
        const auto& f = engine.tank.inputFilter (channel);
        return { f.b1(), f.b2(), -f.a2() };
    }
    juce::Array<float> highBandCoefficients (int channel) const
    {
        return coefficientsOf (engine.highBandFilters[channel]);
    }
    juce::Array<float> lowBandCoefficients (int channel) const
    {
        return coefficientsOf (engine.lowBandFilters[channel]);
    }
    float highBandGain() const { return engine.highBandGain; }
    float lowBandGain() const { return engine.lowBandGain; }

    const fv3::earlyref_f& early() const { return engine.early; }
    const fv3::strev_f& tank() const { return engine.tank; }
    const PlateParams& appliedSettings() const { return engine.appliedSettings; }

private:
    SolvanePlateDSP& engine;
};
