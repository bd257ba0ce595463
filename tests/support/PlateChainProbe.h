#pragma once

#include "dsp/PlateChain.h"

// Access to the chain's stages for tests.
class PlateChainProbe
{
public:
    explicit PlateChainProbe (PlateChain& c) : chain (c) {}

    PlateParams& engineSettings() { return chain.engine.settings; }
    SolvanePlateDSP& engine() { return chain.engine; }
    CutEQ<float, false>& inHiCutFilter() { return chain.inHiCutFilter; }
    CutEQ<float, true>& inLoCutFilter() { return chain.inLoCutFilter; }
    CutEQ<float, false>& eqHiCutFilter() { return chain.eqHiCutFilter; }
    CutEQ<float, true>& eqLoCutFilter() { return chain.eqLoCutFilter; }
    // A chain that never idles runs the whole plate on silence, as every chain once did.
    void neverIdle() { chain.mayIdle = false; }
    // Whether a silent block would find the chain idle.
    bool idles() const { return chain.mayIdleNow(); }

private:
    PlateChain& chain;
};
