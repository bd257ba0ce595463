#pragma once

#include "dsp/PlateParams.h"

#include <array>
#include <cstddef>

// The factory presets, in the order of the "verbAlgo" choices.
struct PlatePreset
{
    const char* name;
    float preDelay;  // ms
    float decay;     // s
    float roomSize;  // fraction, shown as %
    float width;     // fraction, shown as %
    float diffusion; // fraction, shown as %
    float modRate;   // Hz
    float modDepth;  // fraction, shown as %
    float dampingHiMult;
    float dampingLoMult;
    float dampingLoFreq; // Hz
    float inHiCut;       // Hz
    float inLoCut;       // Hz
    float eqHiCut;       // Hz
    float eqLoCut;       // Hz
    float inDamp;        // the remaining fields reach the engine only
    float tankDamp;
    float outDamp;
    float dcCut;    // Hz
    float spinDiff; // Hz
    float spinLim;  // Hz
};

struct PlatePresets
{
    static constexpr int count = 27;

    // Shared by every preset.
    static constexpr float dampingHiFreq = 3000.0f;
    static constexpr float earlySend = 1.0f;
    static constexpr float earlyLvl = 1.0f;
    static constexpr float lateLvl = 1.0f;
    static constexpr float wander = 0.05f;

    static const std::array<PlatePreset, count>& all();

    // Preset `index`'s own engine settings, the seven that no parameter carries.
    static void writeEngineSettings (int index, PlateParams&);
};
