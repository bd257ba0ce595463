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

private:
    PlateChain& chain;
};
